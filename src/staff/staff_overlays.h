#pragma once

#include "staff/staff_context.h"
#include "ui/painted_cards.h"

#include <QJsonObject>
#include <QString>

#include <functional>

class QBoxLayout;
class QScrollArea;
class QWidget;
class ToastSink;
class UserEditor;

// What the staff screens lay over themselves: the user editor and the login data screen.
namespace StaffOverlays {

// The user editor over `host`, on `record` or, when it is empty, for a new account of `mode`.
// After a save the host reloads; after a create it reloads and shows the new sign-in data.
UserEditor *open_editor(QWidget *host, const StaffContext &staff, ToastSink &toasts, const QJsonObject &record,
                        const QString &mode, std::function<void()> reload,
                        std::function<void(const QJsonObject &)> show_credentials);

// The login data screen over `host` with the record; null, after the error toast, when the
// build has none.
QWidget *open_credentials(QWidget *host, const std::function<QWidget *(QWidget *parent)> &factory, ToastSink &toasts,
                          const QJsonObject &credentials);

// A staff list's column in its scroll area: the notes that stand instead of the cards (loading,
// sign-in, a failure, none yet) over the cards themselves, which start hidden.
PaintedCards *card_column(QScrollArea *scroll, QBoxLayout *&notes, const QString &name, PaintedCards::Source source);
// After the list changed: the notes when there are any, else the cards, measured again only
// where they show something new.
void show_cards(QBoxLayout *notes, PaintedCards *rows, bool cards);

} // namespace StaffOverlays
