/*
 * Builds a callback that opens one lazily made QFileDialog. Each call stores its own `chosen` in
 * the shared PickerState, refreshes title, filter and size, and returns while the dialog is still
 * open; the path arrives later through fileSelected.
 */
#include "ui/kit_file_picker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace {

struct PickerState {
    // A QPointer because the window that parents the dialog may delete it; the next call then
    // finds null and builds another.
    QPointer<QFileDialog> dialog;
    std::function<void(const QString &)> chosen;
};

} // namespace

SystemServices::FilePicker KitFilePicker::make()
{
    auto state = std::make_shared<PickerState>();
    return [state](const QString &title, const QStringList &patterns, const QString &label,
                   std::function<void(const QString &)> chosen) {
        QWidget *window = QApplication::activeWindow();
        if (!state->dialog) {
            state->dialog = new QFileDialog(window);
            state->dialog->setFileMode(QFileDialog::ExistingFile);
            state->dialog->setAcceptMode(QFileDialog::AcceptOpen);
            state->dialog->setDirectory(QDir::homePath());
            // Connected once per dialog and reads state->chosen when it fires, so the latest
            // caller gets the path, not the first.
            QObject::connect(state->dialog, &QFileDialog::fileSelected, state->dialog, [state](const QString &path) {
                if (state->chosen && !path.trimmed().isEmpty())
                    state->chosen(path);
            });
        }
        state->chosen = std::move(chosen);
        QFileDialog *dialog = state->dialog;
        dialog->setWindowTitle(title);
        dialog->setNameFilter(QStringLiteral("%1 (%2)").arg(label, patterns.join(QLatin1Char(' '))));
        // With no active window the dialog keeps its size and place.
        if (window) {
            const QRect area = window->geometry();
            const QSize size = area.size() * 0.9;
            dialog->resize(size);
            dialog->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
        }
        dialog->open();
        return true;
    };
}
