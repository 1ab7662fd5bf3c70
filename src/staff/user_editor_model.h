#pragma once

#include "staff/staff_context.h"
#include "staff/user_editor_rules.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>

// The user editor's state and its one request: a create in a mode, or a save of an existing
// account. One request at a time; a failure keeps everything typed.
class UserEditorModel : public QObject {
    Q_OBJECT
public:
    using Field = UserEditorRules::Result::Field;

    explicit UserEditorModel(StaffContext context, QObject *parent = nullptr);

    void setup(const QString &mode);
    void open_edit(const QJsonObject &user);
    QCoro::Task<> submit(EditorForm form);
    void shut() { shut_ = true; }

    bool editing() const { return !record_.isEmpty(); }
    QString mode() const { return mode_; }
    QJsonObject record() const { return record_; }
    bool busy() const { return busy_; }
    QString title() const;

signals:
    void mode_changed();
    void busy_changed(bool on, const QString &text);
    void failed(const QString &text, UserEditorModel::Field field);
    void created(const QJsonObject &credentials);
    void updated(const QJsonObject &user);
    void toast(const QString &text);

private:
    StaffContext context_;
    QString mode_;
    QJsonObject record_;
    bool busy_ = false;
    bool shut_ = false;
};
