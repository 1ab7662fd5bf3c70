#pragma once

#include "chat/chat_format.h"
#include "platform/photo_image.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkAccessManager;

// The chat window's decoded photos by the address their message carries (relative or
// absolute, as written), with the downloads that fill it: at most one per address, a plain GET
// without the sign-in token, capped in bytes and in decoded pixels, decoded off the GUI thread.
// The oldest address stored goes first when the cache is full; showing a picture does not
// move it. A download that failed is not tried again until `retry` or `forget_failures`.
class ChatPictureCache : public QObject {
    Q_OBJECT
public:
    static constexpr int TEXTURE_CACHE_LIMIT = 30;
    // Ample for any photo the server takes, and small enough that a peer's message cannot
    // make the app hold a huge body.
    static constexpr qint64 MAX_DOWNLOAD_BYTES = ChatFormat::MAX_UPLOAD_BYTES * 4;
    static constexpr int DOWNLOAD_TIMEOUT_MS = 15000;
    // The longest side a downloaded picture is kept at: more than a phone's screen, and
    // thirty of them stay within a couple of hundred megabytes.
    static constexpr int KEPT_EDGE = 1600;

    // `base_url` gives the API's base address that relative photo paths are joined to.
    explicit ChatPictureCache(std::function<QString()> base_url, QObject *parent = nullptr);
    ~ChatPictureCache() override;

    // The cached picture; on a miss a download starts (unless one is under way or the last
    // one failed) and a null picture comes back.
    PhotoImage picture_for(const QString &image_url);
    // Only the look-up, nothing started.
    PhotoImage cached(const QString &image_url) const { return pictures_.value(image_url); }
    void remember(const QString &image_url, const PhotoImage &picture);

    bool is_loading(const QString &image_url) const { return loading_.contains(image_url); }
    bool has_failed(const QString &image_url) const { return failed_.contains(image_url); }
    // Downloads the picture again after a failure.
    void retry(const QString &image_url);
    // Rows built anew may try every failed address once more.
    void forget_failures() { failed_.clear(); }

    const QStringList &order() const { return order_; }
    int size() const { return int(pictures_.size()); }
    // The address a download goes to: http or https only; "" for anything else.
    static QString download_url(const QString &image_url, const QString &base);

    // Downloads and decodes one picture; returns once it is stored or has failed.
    QCoro::Task<> load(QString image_url);

signals:
    void picture_ready(const QString &image_url);
    void download_failed(const QString &image_url);

private:
    void _fail(const QString &image_url);

    std::function<QString()> base_url_;
    QNetworkAccessManager *network_;
    bool closing_ = false;
    QHash<QString, PhotoImage> pictures_;
    QStringList order_;
    QSet<QString> loading_;
    QSet<QString> failed_;
};
