#pragma once

#include <QWidget>

// Stands in for a screen that this build does not have yet: its title in the middle.
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString &title, QWidget *parent = nullptr);
};
