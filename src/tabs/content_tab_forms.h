#pragma once

#include "tabs/content_tab_model.h"
#include "tabs/content_tab_rules.h"
#include "tabs/content_tab_view.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

// One form of a content section, laid over the whole section as the layer "ContentModal": a
// material or a lesson to save, or the confirmation of a delete. It takes every press over the
// section; one beside its card, or a back key, dismisses it unless it is busy. It holds what
// the user typed until the section closes it, so a change that was not saved is never lost.
class ContentForm : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Material, Lesson, DeleteMaterial, DeleteLesson };

    static ContentForm *material(QWidget *host, const QJsonObject &item);
    static ContentForm *lesson(QWidget *host, const QJsonObject &item, const QDateTime &now_local);
    // Null when the item has no id.
    static ContentForm *delete_material(QWidget *host, const QJsonObject &item);
    static ContentForm *delete_lesson(QWidget *host, const QJsonObject &item);

    Kind kind() const { return kind_; }
    bool deleting() const { return kind_ == Kind::DeleteMaterial || kind_ == Kind::DeleteLesson; }
    const QString &title() const { return title_; }
    QWidget *field(const QString &key) const { return fields_.value(key); }
    bool busy() const { return busy_; }
    void set_busy(bool busy);
    QString error() const;
    void set_error(const QString &text);
    // `open`, `title`, `fields` (keys), `busy` and `error`.
    QVariantMap state() const;

    // Checks the fields; the first broken one is marked and focused, its message shown.
    bool check();
    // What the form asks the section to do, from the fields as they stand.
    ContentChange change() const;
    // Shows the form over the section with the focus on its first control.
    void open();

signals:
    void save_pressed();
    void dismissed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    ContentForm(QWidget *host, Kind kind, const QString &title, const QString &save_text, const QJsonObject &item);
    void _add_field(const QString &key, QWidget *control);
    void _add_delete_lines(const QStringList &lines);
    ContentTabRules::Fields _texts() const;
    void _dismiss();

    Kind kind_;
    QString title_;
    QString item_id_;
    bool editing_ = false;
    QMap<QString, QWidget *> fields_;
    QStringList keys_; // in form order
    ContentTabView::FormFrame frame_;
    QPointer<QWidget> first_focus_;
    bool busy_ = false;
};
