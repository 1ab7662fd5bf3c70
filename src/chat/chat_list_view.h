#pragma once

#include "chat/chat_list_rules.h"

class ChatListModel;
class ChatRowsView;
class KitButton;
class KitLineEdit;
class KitSpinner;
class PeerRowsView;
class QLabel;
class QScrollArea;
class QWidget;

// The chat list's widget tree, built from the kit.
namespace ChatListView {

// A spinner and a wrapping text in one line.
struct StatusLine {
    QWidget *row = nullptr;
    KitSpinner *spinner = nullptr;
    QLabel *text = nullptr;
};

struct Peers {
    QWidget *layer = nullptr; // covers the whole list
    KitButton *close = nullptr;
    StatusLine status;
    QScrollArea *scroll = nullptr;
    QWidget *placeholders = nullptr;
    QWidget *empty = nullptr;
    PeerRowsView *rows = nullptr;
};

struct Frame {
    QLabel *title = nullptr;
    KitButton *new_chat = nullptr;
    KitButton *refresh = nullptr;
    KitLineEdit *search = nullptr;
    QWidget *guest = nullptr;
    KitButton *login = nullptr;
    StatusLine status;
    QScrollArea *scroll = nullptr; // the rows area
    QWidget *content = nullptr; // the rows area's column, where a host puts its pull strip
    QWidget *placeholders = nullptr;
    QWidget *error = nullptr;
    KitButton *retry = nullptr;
    QWidget *empty = nullptr;
    ChatRowsView *rows = nullptr;
    Peers peers;
};

Frame build(QWidget *root, const ChatListModel &model, TapPress *press);

} // namespace ChatListView
