/*
 * Builds the widgets of the chat list screen and hands them back as pointers in a Frame, for the
 * caller to fill and switch. Under the header, the search and the guest card, a scroll area stacks
 * placeholders, error, empty state and rows in one column; the peers layer has a similar column of
 * its own. The guest card, the status lines and the layer start hidden. Both row lists read the
 * same model and write the same press record, and both must outlive them.
 */
#include "chat/chat_list_view.h"

#include "chat/chat_list_rows.h"
#include "ui/kit_widgets.h"
#include "ui/parent_fill.h"
#include "ui/ui_kit.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

namespace ChatListView {

namespace {

StatusLine status_line(const QString &name)
{
    StatusLine line;
    line.row = UIKit::hbox(8);
    line.row->setObjectName(name);
    line.spinner = UIKit::spinner(18);
    line.text = UIKit::muted(QString(), 13);
    // Plain text keeps Qt from reading a message that contains tags as rich text.
    line.text->setTextFormat(Qt::PlainText);
    line.text->setWordWrap(true);
    UIKit::box_layout(line.row)->addWidget(line.spinner, 0, Qt::AlignVCenter);
    UIKit::box_layout(line.row)->addWidget(line.text, 1);
    line.row->hide();
    return line;
}

// A rows area: a scroll container whose column holds one state at a time.
QScrollArea *rows_area(QWidget **content)
{
    QScrollArea *scroll = UIKit::scroll();
    QWidget *column = UIKit::vbox(8);
    // Both scroll areas give their column this name, so a lookup has to start from the right
    // scroll area.
    column->setObjectName(QStringLiteral("ChatListContent"));
    scroll->setWidget(column);
    // The column follows the viewport's width, so the painted rows get a width to lay out in,
    // while their fixed height is what makes the area scroll.
    scroll->setWidgetResizable(true);
    *content = column;
    return scroll;
}

// Runs after the rest of the screen is in place, because a child added later lies above its
// siblings and this layer is to cover them. It isn't put into root's layout, so showing it moves
// nothing beneath.
Peers build_peers(QWidget *root, const ChatListModel &model, TapPress *press)
{
    Peers peers;
    auto *layer = new KitPanel(UIKit::_flat_box(UIKit::BG, 0, 0), root);
    layer->setObjectName(QStringLiteral("ChatPeers"));
    new ParentFill(layer);
    QVBoxLayout *column = layer->column();
    column->setSpacing(UIKit::px(10));
    QWidget *header = UIKit::hbox(8);
    QLabel *title = UIKit::title(QStringLiteral("Кому написать"));
    title->setWordWrap(true);
    UIKit::box_layout(header)->addWidget(title, 1);
    peers.close = UIKit::icon_button(QStringLiteral("✕"), QStringLiteral("Закрыть"));
    peers.close->setObjectName(QStringLiteral("ChatPeersClose"));
    UIKit::box_layout(header)->addWidget(peers.close, 0, Qt::AlignTop);
    column->addWidget(header);
    peers.status = status_line(QStringLiteral("ChatPeersStatus"));
    column->addWidget(peers.status.row);
    QWidget *content = nullptr;
    peers.scroll = rows_area(&content);
    QBoxLayout *rows = UIKit::box_layout(content);
    peers.placeholders = UIKit::skeleton_list(3, 56);
    rows->addWidget(peers.placeholders);
    peers.empty = UIKit::empty_state(QStringLiteral("○"), QStringLiteral("Некому написать"),
                                     QStringLiteral("У вас пока нет закреплённых преподавателей"), UIKit::MUTED);
    rows->addWidget(peers.empty);
    // The list has no parent until addWidget hands it to the column, which then owns it.
    peers.rows = new PeerRowsView(model, press);
    rows->addWidget(peers.rows);
    // The stretch takes the spare height, so a short list stays at the top.
    rows->addStretch(1);
    column->addWidget(peers.scroll, 1);
    peers.layer = layer;
    layer->hide();
    return peers;
}

} // namespace

Frame build(QWidget *root, const ChatListModel &model, TapPress *press)
{
    Frame frame;
    // root must not have a layout yet, as Qt refuses a second one. Widgets added here become
    // children of root, which deletes them, so the Frame owns nothing.
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(UIKit::px(10));

    QWidget *top = UIKit::hbox(8);
    frame.title = UIKit::title(QStringLiteral("Чаты"));
    frame.title->setObjectName(QStringLiteral("ChatListTitle"));
    UIKit::box_layout(top)->addWidget(frame.title);
    UIKit::box_layout(top)->addStretch(1);
    frame.new_chat = UIKit::button(QStringLiteral("Новый чат"), true);
    frame.new_chat->setObjectName(QStringLiteral("ChatListNew"));
    UIKit::box_layout(top)->addWidget(frame.new_chat);
    frame.refresh = UIKit::refresh_button(QStringLiteral("Обновить список"));
    frame.refresh->setObjectName(QStringLiteral("ChatListRefresh"));
    UIKit::box_layout(top)->addWidget(frame.refresh);
    column->addWidget(top);

    frame.search = UIKit::line_edit(QStringLiteral("Поиск по имени"));
    frame.search->setObjectName(QStringLiteral("ChatListSearch"));
    column->addWidget(frame.search);

    KitPanel *guest = UIKit::card();
    guest->setObjectName(QStringLiteral("ChatListGuest"));
    guest->column()->setSpacing(UIKit::px(12));
    guest->column()->addWidget(UIKit::empty_state(
        QStringLiteral("i"), QStringLiteral("Чат доступен после входа"),
        QStringLiteral("Войдите в аккаунт ученика или учителя, чтобы переписываться"), UIKit::WARNING));
    frame.login = UIKit::button(QStringLiteral("Войти"), true);
    frame.login->setObjectName(QStringLiteral("ChatListLogin"));
    guest->column()->addWidget(frame.login);
    guest->hide();
    frame.guest = guest;
    column->addWidget(guest);

    frame.status = status_line(QStringLiteral("ChatListStatus"));
    column->addWidget(frame.status.row);

    frame.scroll = rows_area(&frame.content);
    frame.scroll->setObjectName(QStringLiteral("ChatListScroll"));
    // Placeholders, error, empty state and rows share this column and none of them is hidden here,
    // so the caller must choose which one shows.
    QBoxLayout *rows = UIKit::box_layout(frame.content);
    frame.placeholders = UIKit::skeleton_list(3, 96);
    frame.placeholders->setObjectName(QStringLiteral("ChatListPlaceholders"));
    rows->addWidget(frame.placeholders);

    QWidget *error = UIKit::vbox(12);
    error->setObjectName(QStringLiteral("ChatListError"));
    UIKit::box_layout(error)->addWidget(
        UIKit::empty_state(QStringLiteral("!"), QStringLiteral("Не удалось загрузить список чатов"),
                           QStringLiteral("Проверьте соединение с сервером и повторите"), UIKit::DANGER));
    frame.retry = UIKit::button(QStringLiteral("Повторить"), true);
    frame.retry->setObjectName(QStringLiteral("ChatListRetry"));
    UIKit::box_layout(error)->addWidget(frame.retry);
    frame.error = error;
    rows->addWidget(error);

    frame.empty = UIKit::empty_state(QStringLiteral("○"), QStringLiteral("Пока нет чатов"),
                                     QStringLiteral("Нажмите «Новый чат», чтобы начать переписку"));
    frame.empty->setObjectName(QStringLiteral("ChatListEmpty"));
    rows->addWidget(frame.empty);

    frame.rows = new ChatRowsView(model, press);
    rows->addWidget(frame.rows);
    rows->addStretch(1);
    // Only the scroll area stretches, so it gets the height the widgets above leave, and more of
    // it while the guest card or the status line is hidden.
    column->addWidget(frame.scroll, 1);

    frame.peers = build_peers(root, model, press);
    return frame;
}

} // namespace ChatListView
