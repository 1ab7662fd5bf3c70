#pragma once

#include <QWidget>

class AppServices;

// The one top-level window; full-screen screens and the drawing layers live inside it.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(AppServices &services, QWidget *parent = nullptr);

private:
    AppServices &services_;
};
