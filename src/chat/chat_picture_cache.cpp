#include "chat/chat_picture_cache.h"

#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent>

ChatPictureCache::ChatPictureCache(std::function<QString()> base_url, QObject *parent)
    : QObject(parent), base_url_(std::move(base_url)), network_(new QNetworkAccessManager(this))
{
}

ChatPictureCache::~ChatPictureCache()
{
    // Ends every download still on its way, so that no load is left suspended for ever; each
    // sees the cache closing and touches nothing.
    closing_ = true;
    for (QNetworkReply *reply : network_->findChildren<QNetworkReply *>())
        reply->abort();
}

QString ChatPictureCache::download_url(const QString &image_url, const QString &base)
{
    const QString address = ChatFormat::media_url(image_url, base);
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ? address : QString();
}

PhotoImage ChatPictureCache::picture_for(const QString &image_url)
{
    const auto it = pictures_.constFind(image_url);
    if (it != pictures_.constEnd()) {
        if (!it->is_null())
            return *it;
        pictures_.remove(image_url);
        order_.removeAll(image_url);
    }
    if (!image_url.trimmed().isEmpty() && !loading_.contains(image_url) && !failed_.contains(image_url))
        load(image_url);
    return {};
}

void ChatPictureCache::retry(const QString &image_url)
{
    failed_.remove(image_url);
    picture_for(image_url);
}

void ChatPictureCache::remember(const QString &image_url, const PhotoImage &picture)
{
    if (picture.is_null())
        return;
    pictures_.insert(image_url, picture);
    failed_.remove(image_url);
    if (!order_.contains(image_url))
        order_.append(image_url);
    while (order_.size() > TEXTURE_CACHE_LIMIT)
        pictures_.remove(order_.takeFirst());
    emit picture_ready(image_url);
}

void ChatPictureCache::_fail(const QString &image_url)
{
    loading_.remove(image_url);
    failed_.insert(image_url);
    emit download_failed(image_url);
}

namespace {

// JPEG, else PNG, else WebP, whatever the body's first bytes say; a picture larger than any
// screen shows is kept at the size it is shown at, so that thirty of them stay small.
PhotoImage decode_any(const QByteArray &body)
{
    for (const char *format : {"jpeg", "png", "webp"}) {
        const PhotoImage picture = PhotoImage::decode(body, format);
        if (picture.is_null())
            continue;
        return picture.longer_side() > ChatPictureCache::KEPT_EDGE ? picture.scaled_rgb(ChatPictureCache::KEPT_EDGE)
                                                                   : picture;
    }
    return {};
}

} // namespace

QCoro::Task<> ChatPictureCache::load(QString image_url)
{
    if (loading_.contains(image_url))
        co_return;
    const QString address = download_url(image_url, base_url_ ? base_url_() : QString());
    if (address.isEmpty()) {
        _fail(image_url);
        co_return;
    }
    loading_.insert(image_url);
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(DOWNLOAD_TIMEOUT_MS);
    // A redirect stays on http or https; the token is never attached to any of them.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network_->get(request);
    if (!reply) {
        _fail(image_url);
        co_return;
    }
    QPointer<QNetworkReply> guard(reply);
    const auto too_large = std::make_shared<bool>(false);
    const auto check = [reply, too_large](qint64 received, qint64 total) {
        if (received > MAX_DOWNLOAD_BYTES || total > MAX_DOWNLOAD_BYTES) {
            *too_large = true;
            reply->abort();
        }
    };
    // The declared length stops a huge body before it comes; the running count stops one
    // that declares nothing or lies.
    connect(reply, &QNetworkReply::metaDataChanged, reply,
            [reply, check] { check(0, reply->header(QNetworkRequest::ContentLengthHeader).toLongLong()); });
    connect(reply, &QNetworkReply::downloadProgress, reply, check);
    QPointer<ChatPictureCache> self(this);
    co_await reply;
    if (!self || closing_) {
        if (guard)
            guard->deleteLater();
        co_return;
    }
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (*too_large || reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
        _fail(image_url);
        co_return;
    }
    const QByteArray body = reply->readAll();
    if (body.size() > MAX_DOWNLOAD_BYTES) {
        _fail(image_url);
        co_return;
    }
    const PhotoImage picture = co_await QtConcurrent::run(decode_any, body);
    if (!self || closing_)
        co_return;
    if (picture.is_null()) {
        _fail(image_url);
        co_return;
    }
    loading_.remove(image_url);
    remember(image_url, picture);
}
