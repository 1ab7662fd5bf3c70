#pragma once

#include "staff/staff_context.h"

#include <QJsonObject>
#include <QString>

#include <functional>

class KitPanel;
class QBoxLayout;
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

// A staff list's card for one account, headed by its number badge (in the accent colour) and
// its name, which wraps.
KitPanel *row_card(const QString &object_name, int number, const QString &name, const QString &name_object = {});
// The rows of a list, numbered from 1, each sliding in a little after the one above.
void add_rows(QBoxLayout *list, int count, const std::function<QWidget *(int index)> &row);

} // namespace StaffOverlays
