#pragma once

#include "main/app_search.h"
#include "ui/kit_widgets.h"

// One row of the launcher search's results: the kind's glyph beside the title and the subtitle.
// It opens on the press of the left button (not on release) and on Enter or Space; the arrow
// keys move between the rows. The row the keys reached wears the kit's focus ring.
class SearchResultRow : public KitPanel {
    Q_OBJECT
public:
    explicit SearchResultRow(const AppSearch::Item &item, QWidget *parent = nullptr);
    const AppSearch::Item &item() const { return item_; }
    // The ring is for keyboard travel, as on the kit's buttons: focus given for any other
    // reason shows none.
    bool focus_visible() const { return focus_visible_; }

signals:
    void chosen(const AppSearch::Item &item);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paint_box(QPainter &painter) override;

private:
    void _step(int by);

    AppSearch::Item item_;
    bool focus_visible_ = false;
};
