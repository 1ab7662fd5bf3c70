#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>

#include <functional>

// Where the parts of one painted day stand and how its texts break into lines, at one width and
// the UI scale in force. The day paints, sizes and hit-tests itself from the same numbers, so a
// tap and the focus ring land on what is drawn. Texts wrap rather than lose their ends: a phone
// is too narrow for a day's header or a request's caption on one line.
class SlotDayLayout {
public:
    // A cell has room for its time and this many lines of caption.
    static constexpr int CAPTION_LINES = 2;
    static constexpr int CAPTION_SIZE = 12;
    static constexpr int SMALLEST_CAPTION_SIZE = 10;

    SlotDayLayout(int width, const QString &header_text);

    int width() const { return width_; }
    const QStringList &header_lines() const { return header_lines_; }
    // Where the first header line starts and where the lines after it do: under the day's label,
    // past the mark that opens the header.
    int header_left() const;
    int header_indent() const { return indent_; }
    int header_line_height() const { return header_line_; }
    int header_height() const { return header_height_; }
    int cell_height() const { return cell_height_; }
    // The header is index -1, the cells 0 to 8.
    QRect part_rect(int index) const;
    int height(bool expanded) const;

    // How a cell's caption is set: at most CAPTION_LINES lines, in the caption font or, for a
    // word too wide for the cell, a smaller one; only a caption too long for all the lines loses
    // its end, with an ellipsis.
    struct Caption {
        QFont font;
        QStringList lines;
    };
    Caption caption(const QString &text) const;
    int caption_width() const;
    int cell_padding() const;
    // Between a cell's time and its caption.
    int caption_gap() const;

    // The application's font changed: the fonts and the widths measured in them are made anew.
    static void fonts_changed();
    static QFont header_font();
    static QFont time_font();
    static QFont caption_font();

    // Breaks text into lines no wider than the room given: at the joins first, and at spaces
    // within a part that is too wide alone; a word wider than the room stays whole. The first
    // line may have other room than the rest.
    static QStringList wrap(const QString &text, const QString &join,
                            const std::function<int(const QString &)> &advance, int first_room, int rest_room);

private:
    int width_ = 0;
    int gap_ = 0;
    int indent_ = 0;
    int header_line_ = 0;
    int header_height_ = 0;
    int cell_height_ = 0;
    QStringList header_lines_;
};
