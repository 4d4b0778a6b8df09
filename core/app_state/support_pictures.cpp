/*
 * Keeps picture bytes and their pixel sizes in memory by id, for one owner at a time. Each picture
 * costs its byte count against the cache budget, and setOwner empties the cache when the owner
 * changes.
 */
#include "app_state/support_pictures.h"

#include <QBuffer>
#include <QImageReader>

namespace zorvik {

SupportPictures::SupportPictures()
    : cache_(kDefaultBudget)
{
}

SupportPictures &SupportPictures::instance()
{
    static SupportPictures pictures;
    return pictures;
}

void SupportPictures::setOwner(const QString &owner)
{
    if (owner == owner_)
        return;
    cache_.clear();
    owner_ = owner;
}

std::optional<SupportPictures::Picture> SupportPictures::find(qint64 id)
{
    // Returned as a copy, because the cache owns the object and may delete it at a later insert.
    if (const Picture *p = cache_.object(id))
        return *p;
    return std::nullopt;
}

SupportPictures::Picture SupportPictures::insert(qint64 id, QByteArray bytes)
{
    Picture picture;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    picture.size = reader.size();
    buffer.close();
    picture.bytes = std::move(bytes);
    // A picture larger than the whole budget is shown, not kept.
    cache_.insert(id, new Picture(picture), std::max<qint64>(1, picture.bytes.size()));
    return picture;
}

void SupportPictures::clear()
{
    cache_.clear();
}

} // namespace zorvik
