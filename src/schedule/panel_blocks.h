#pragma once

#include "ui/painted_cards.h"

#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class KitOptionButton;
class QObject;
class QWidget;
class SchedulePanelModel;

// The panel's information blocks (statistics, the student's lessons to rate, cancellation
// requests, lessons to mark) drawn from the model's state.
namespace PanelBlocks {

// The heights of the long lists' rows, kept by the panel across redraws: a redraw after one
// lesson was marked measures none of the rows it drew before.
class Heights {
public:
    std::shared_ptr<PaintedCards::KeptHeights> memo(const QString &list)
    {
        std::shared_ptr<PaintedCards::KeptHeights> &memo = memos_[list];
        if (!memo)
            memo = std::make_shared<PaintedCards::KeptHeights>();
        return memo;
    }

private:
    QHash<QString, std::shared_ptr<PaintedCards::KeptHeights>> memos_;
};

// What the blocks' buttons do. The decisions and the retry are run a turn later on `owner`:
// they may redraw the panel at once, which frees the card and the button still inside its
// click.
struct Actions {
    QObject *owner = nullptr;
    std::function<void()> retry;
    std::function<void(const QJsonObject &slot)> approve;
    std::function<void(const QJsonObject &slot)> decline;
    std::function<void(const QJsonObject &slot, bool attended)> attendance;
    std::function<void(const QJsonObject &lesson)> rate;
    // A student chosen in the statistics card's drop-down, read from it a turn later.
    std::function<void(QPointer<KitOptionButton> list, int index)> stats_student;
    // Null: every redraw measures its rows anew.
    Heights *heights = nullptr;
};

// What a redraw leaves for the hosts to read.
struct Drawn {
    // The titles of the blocks drawn, top to bottom.
    QStringList titles;
    QPointer<KitOptionButton> stats_student_option;
};

// Each block goes into `host`, its title into `drawn`.
void stats_card(const SchedulePanelModel &model, const Actions &actions, Drawn &drawn, QWidget *host);
void rating_hint(const SchedulePanelModel &model, const Actions &actions, Drawn &drawn, QWidget *host);
void cancel_requests(const SchedulePanelModel &model, const Actions &actions, Drawn &drawn, QWidget *host);
void attendance(const SchedulePanelModel &model, const Actions &actions, Drawn &drawn, QWidget *host);

} // namespace PanelBlocks
