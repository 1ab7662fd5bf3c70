#pragma once

#include "ui/layer_host.h"

#include <QStringList>

class ScreenRegistry;

// The full-screen reference of the app's features: a title, a caption, ten cards of points in
// a scrolling list and a close button, over a darkened window. It holds no state and removes
// itself when closed.
class HelpScreen : public Layer {
    Q_OBJECT
public:
    static constexpr int LAYER = LayerHost::HELP;
    static constexpr double DIM_ALPHA = 0.9;
    static constexpr double FADE_SECONDS = 0.16;
    static const QString NAME;

    explicit HelpScreen(QWidget *parent = nullptr);
    // Adds the screen under the shell's help layout.
    static void register_screen(ScreenRegistry &registry);

    int section_count() const;
    QStringList all_items() const;

signals:
    void closed();

private:
    void _close();

    QWidget *root_ = nullptr;
    bool closing_ = false;
};
