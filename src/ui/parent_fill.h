#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// Keeps a widget covering its parent: it takes the parent's whole rectangle when it gets a new
// parent and whenever that parent is resized. Overlays and backgrounds that lie outside any
// layout use it.
class ParentFill final : public QObject {
public:
    // on_parent_event is told of a newly followed parent (with a null event) and then sees every
    // event of that parent, after the fill is done.
    explicit ParentFill(QWidget *widget, std::function<void(QWidget *parent, QEvent *event)> on_parent_event = {});

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    QWidget *widget_;
    QPointer<QWidget> followed_;
    std::function<void(QWidget *, QEvent *)> on_parent_event_;
};
