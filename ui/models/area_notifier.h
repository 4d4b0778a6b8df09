#pragma once

#include <QVariantList>

#include <functional>
#include <utility>
#include <vector>

namespace zorvik {

// A view model's notifications per area of its screen: each area reads its
// visible values, and its signal is emitted only when they differ from what
// the views last saw. Whatever happened underneath (a tick, an unrelated
// change), a binding re-evaluates only when its area changed.
class AreaNotifier {
public:
    using Read = std::function<QVariantList()>;
    using Notify = std::function<void()>;

    void add(Read read, Notify notify)
    {
        QVariantList now = read();
        areas_.push_back({std::move(read), std::move(notify), std::move(now)});
    }

    void update()
    {
        for (Area &area : areas_) {
            QVariantList now = area.read();
            if (now == area.last)
                continue;
            area.last = std::move(now);
            area.notify();
        }
    }

private:
    struct Area {
        Read read;
        Notify notify;
        QVariantList last;
    };
    std::vector<Area> areas_;
};

} // namespace zorvik
