#pragma once

#include "onboarding/onboarding_slides.h"
#include "ui/layer_host.h"

class KitButton;
class KitPanel;
class QLabel;
class ScreenRegistry;
class SettingsStore;

// The first-run tour: one slide at a time on a card over a darkened window, with dots for the
// place and buttons to skip or go on. Past the last slide or on skip it stores in the settings
// file that the tour is done, says finished and fades away. The slides follow the role given
// when it is made.
class OnboardingOverlay : public Layer {
    Q_OBJECT
public:
    static constexpr int LAYER = LayerHost::ONBOARDING;
    static constexpr double DIM_ALPHA = 0.92;
    static constexpr double FADE_SECONDS = 0.18;
    static constexpr int CARD_MIN_WIDTH = 320;

    // settings may be null (the flag is then not stored).
    OnboardingOverlay(const QString &role, SettingsStore *settings, QWidget *parent = nullptr);
    // Adds the overlay under the shell's onboarding layout, for the signed-in role.
    static void register_screen(ScreenRegistry &registry);

    static QList<OnboardingSlides::Slide> build_slides(const QString &role)
    {
        return OnboardingSlides::build_slides(role);
    }

    int slide_count() const;
    int current_index() const { return index_; }
    bool is_finished() const { return finished_; }

    void go_to(int index);
    void next_slide();
    void skip();

signals:
    void finished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _build();
    void _fit_card();
    void _show_slide();
    void _rebuild_dots();
    void _finish();

    SettingsStore *settings_;
    QList<OnboardingSlides::Slide> slides_;
    int index_ = 0;
    bool finished_ = false;

    QWidget *root_ = nullptr;
    KitPanel *card_ = nullptr;
    QLabel *glyph_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *text_ = nullptr;
    QWidget *dots_ = nullptr;
    KitButton *skip_ = nullptr;
    KitButton *next_ = nullptr;
};
