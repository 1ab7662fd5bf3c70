#pragma once

#include "services/api_outcome.h"

#include <QString>

// The sign-in screen's pure rules: what a typed address, a recovery code or a refusal of the
// server becomes. Kept apart from the widgets so that their tables can be tested directly.
namespace LoginRules {

inline constexpr int TOTP_LENGTH = 6;
inline constexpr int RECOVERY_MIN_LENGTH = 8;
// The field's limit on the recovery face, separators included.
inline constexpr int RECOVERY_MAX_LENGTH = 16;
inline constexpr int OTP_FIELD_LENGTH = 6;

// The text shown for a refused sign-in.
QString error_text(const ApiError &error);
// The same while the second-factor box is shown.
QString totp_error_text(const ApiError &error);
// Upper-cased, only A-Z and 0-9 kept.
QString normalize_recovery_code(const QString &text);
// True when the text is exactly TOTP_LENGTH ASCII digits.
bool is_app_code(const QString &text);
// The base address a typed text stands for, or an empty text when it is not one (no host that
// parses). The scheme is recognised in any case and written in lower case, so that
// "HTTPS://host" stays https.
QString normalize_address(const QString &text);

} // namespace LoginRules
