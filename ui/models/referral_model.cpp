#include "referral_model.h"

#include "model_context.h"
#include "sharing.h"
#include "user_action.h"

#include "api/api.h"
#include "app_state/app_state.h"
#include "common/fa.h"

namespace zorvik {

using namespace Qt::StringLiterals;

ReferralModel::ReferralModel(QObject *parent)
    : QObject(parent)
    , state_(ModelContext::state())
{
    attach();
}

ReferralModel::ReferralModel(AppState &state, QObject *parent)
    : QObject(parent)
    , state_(&state)
{
    attach();
}

void ReferralModel::attach()
{
    areas_.add([this] { return QVariantList{int(body()), errorText(), busy_}; }, [this] { Q_EMIT viewChanged(); });
    areas_.add(
        [this] {
            return QVariantList{myCode(),    heroTitle(),  heroLine(), invited(),
                                purchased(), earnedDays(), lastStep(), canApply()};
        },
        [this] { Q_EMIT dataChanged(); });
}

void ReferralModel::update()
{
    areas_.update();
}

ReferralModel::Body ReferralModel::body() const
{
    if (data_)
        return Body::Content;
    return error_ ? Body::LoadError : Body::Loading;
}

QString ReferralModel::myCode() const
{
    return data_ ? data_->code : QString();
}

qint64 ReferralModel::days() const
{
    return data_ ? data_->days : 3;
}

QString ReferralModel::heroTitle() const
{
    return u"هر دعوت = "_s + fa(days()) + u" روز هدیه"_s;
}

QString ReferralModel::heroLine() const
{
    return u"هر دوستی که با کد شما ثبت‌نام کند و اشتراک بخرد، "_s + fa(days())
        + u" روز به اشتراک شما اضافه می‌شود."_s;
}

QString ReferralModel::invited() const
{
    return fa(data_ ? data_->invited : 0);
}

QString ReferralModel::purchased() const
{
    return fa(data_ ? data_->purchased : 0);
}

QString ReferralModel::earnedDays() const
{
    return fa(data_ ? data_->earnedDays : 0);
}

QString ReferralModel::lastStep() const
{
    return u"با اولین خرید اشتراکِ دوستتان، "_s + fa(days())
        + u" روز به اشتراک شما اضافه می‌شود."_s;
}

bool ReferralModel::canApply() const
{
    return data_ && data_->canApply;
}

void ReferralModel::load()
{
    loadTask();
}

QCoro::Task<void> ReferralModel::loadTask()
{
    if (!state_)
        co_return;
    QPointer<ReferralModel> self(this);
    std::optional<Referral> loaded;
    std::optional<QString> failure;
    try {
        loaded = co_await ReferralService::load(state_->api());
    } catch (const ApiException &e) {
        failure = e.message;
    }
    if (!self)
        co_return;
    if (failure) {
        error_ = failure; // what was shown stays
    } else {
        data_ = std::move(loaded);
        error_.reset();
    }
    update();
}

void ReferralModel::apply(const QString &code)
{
    applyTask(code);
}

QCoro::Task<void> ReferralModel::applyTask(QString code)
{
    if (!state_)
        co_return;
    QPointer<ReferralModel> self(this);
    const std::optional<ReferralService::Applied> answer =
        co_await Sharing::applyCodeFor(this, &ReferralModel::busy_, &ReferralModel::update, state_->api(), code);
    if (!self || !answer)
        co_return;
    busy_ = false;
    // The updated referral object when the reply is one; otherwise (just
    // an ok and a message) read it again rather than blank the screen.
    const bool whole = answer->referral.has_value();
    if (whole)
        data_ = answer->referral;
    update();
    Q_EMIT toast(answer->message, false);
    if (!whole)
        co_await loadTask();
}

void ReferralModel::copyCode()
{
    if (Sharing::copy(myCode()))
        Q_EMIT toast(Sharing::kCodeCopied, false);
}

void ReferralModel::copyShareText()
{
    if (Sharing::copy(data_ ? data_->shareText : QString()))
        Q_EMIT toast(Sharing::kShareTextCopied, false);
}

void ReferralModel::shareTelegram()
{
    if (const auto failure = Sharing::shareTelegram(data_.value_or(Referral())))
        Q_EMIT toast(*failure, true);
}

} // namespace zorvik
