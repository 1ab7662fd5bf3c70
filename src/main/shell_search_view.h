#pragma once

#include "main/app_search.h"

#include <QObject>

class MainShellView;
class ShellSearch;

// The launcher search's field and results card as MainShellView built them (SearchField,
// SearchResults): typing and submitting go to the search, its results become rows that follow
// the field in the tab order, and the down arrow in the field goes to the first of them. Made
// again with the view on a theme rebuild.
class ShellSearchView : public QObject {
    Q_OBJECT
public:
    // view outlives this (both go with a theme rebuild); search outlives both.
    ShellSearchView(MainShellView &view, ShellSearch &search, QObject *parent = nullptr);

    void draw(const AppSearch::Items &items);
    void hide();
    // Empties the field without starting a search.
    void clear_field();

signals:
    void chosen(const AppSearch::Item &item);

private:
    void _clear_rows();

    MainShellView &view_;
};
