#pragma once

#include "ui/kit_widgets.h"

class QLabel;

// The unread badge on the chat tile: a small accent pill held at the top-right corner of the
// tile's layer, growing leftwards when its text is wider. It lets input through to the tile.
class ChatBadge : public KitPanel {
    Q_OBJECT
public:
    // Its place inside the layer, in layout units from the layer's top-right corner.
    static constexpr int RIGHT_INSET = 2;
    static constexpr int LEFT_INSET = 32;
    static constexpr int TOP_INSET = 2;
    static constexpr int BOTTOM_INSET = 26;
    static constexpr int TEXT_SIZE = 12;

    explicit ChatBadge(QWidget *layer);

    // An empty text hides the badge.
    void set_text(const QString &text);
    QString text() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QLabel *label_;
};
