#pragma once

#include <QColor>
#include <QString>

class LayerHost;
class QWidget;

// Short messages near the bottom of the window over whatever is showing. Each toast hangs on
// its own layer of the window, so it outlives the screen that asked for it; it stays 2.6 s and a
// tap dismisses it. At most four are alive at once; further ones are dropped in silence.
// Services and screens show them through a ToastSink (WindowToasts), not through this class.
class Toast {
public:
    Toast() = delete;

    static constexpr double DEFAULT_DURATION = 2.6;
    static constexpr double FADE_IN = 0.18;
    static constexpr double FADE_OUT = 0.28;
    static constexpr double SLIDE_IN = 26.0;
    static constexpr double SLIDE_OUT = 14.0;
    static constexpr int MAX_ACTIVE = 4;
    static constexpr int LAYER_ORDER = 128;
    // How far the panel's fill is tinted towards the kind's colour.
    static constexpr double TINT = 0.14;

    static inline const QString GROUP = QStringLiteral("toast_ui");
    static inline const QString KIND_INFO = QStringLiteral("info");
    static inline const QString KIND_SUCCESS = QStringLiteral("success");
    static inline const QString KIND_ERROR = QStringLiteral("error");
    static inline const QString KIND_WARNING = QStringLiteral("warning");

    // Names of the values each toast layer carries.
    static constexpr const char *HOLDER_PROPERTY = "toast_holder";
    static constexpr const char *DISMISSING_PROPERTY = "toast_dismissing";

    // context: any widget of the window; a null context, one outside the tree or an empty text
    // shows nothing.
    static void show_message(const QWidget *context, const QString &text, bool is_error = false,
                             const QString &kind = QString());
    static void show_on_tree(LayerHost *tree, const QString &text, bool is_error = false,
                             const QString &kind = QString());
    static void info(const QWidget *context, const QString &text);
    static void success(const QWidget *context, const QString &text);
    static void error(const QWidget *context, const QString &text);
    static void warning(const QWidget *context, const QString &text);

    // The kind trimmed and lower-cased when it is one of the four; else error or info.
    static QString resolve_kind(const QString &kind, bool is_error);
    static QColor accent_of(const QString &kind);
    static QString glyph_of(const QString &kind);
};
