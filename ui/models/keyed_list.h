#pragma once

#include <QAbstractListModel>
#include <QList>

#include <algorithm>
#include <utility>

namespace zorvik {

// A list for the views, rebuilt whole by its owner and told to the views as
// the smallest change: rows keep their identity by key, so a view keeps the
// items (and the keyboard focus) of rows that stay; a row whose values
// changed is one dataChanged; rows that came or went are one insert or
// remove.
//
// Row needs: a `key` member (QString), operator==, `QVariant value(int role)
// const` and a static `QHash<int, QByteArray> roleNames()`.
template <typename Row>
class KeyedList : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(rows_.size());
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        return rows_.at(index.row()).value(role);
    }

    QHash<int, QByteArray> roleNames() const override { return Row::roleNames(); }

    const QList<Row> &rows() const { return rows_; }

    // Replaces the rows: the common head and tail (by key) stay, the part
    // between is removed and inserted; rows that stay and changed are
    // announced in runs.
    void assign(QList<Row> next)
    {
        const int oldSize = int(rows_.size());
        const int newSize = int(next.size());
        int head = 0;
        while (head < oldSize && head < newSize && rows_.at(head).key == next.at(head).key)
            ++head;
        int tail = 0;
        while (tail < oldSize - head && tail < newSize - head
               && rows_.at(oldSize - 1 - tail).key == next.at(newSize - 1 - tail).key)
            ++tail;

        // Rows that stay, at the same index in both lists at the head, and
        // once the middle is replaced at the tail.
        auto announce = [this, &next](int from, int to) {
            int run = -1;
            for (int i = from; i <= to; ++i) {
                const bool differs = i < to && !(rows_.at(i) == next.at(i));
                if (differs) {
                    rows_[i] = next.at(i);
                    if (run < 0)
                        run = i;
                } else if (run >= 0) {
                    Q_EMIT dataChanged(index(run), index(i - 1));
                    run = -1;
                }
            }
        };
        announce(0, head);

        const int oldMiddle = oldSize - head - tail;
        const int newMiddle = newSize - head - tail;
        if (oldMiddle > 0) {
            beginRemoveRows(QModelIndex(), head, head + oldMiddle - 1);
            rows_.remove(head, oldMiddle);
            endRemoveRows();
        }
        if (newMiddle > 0) {
            beginInsertRows(QModelIndex(), head, head + newMiddle - 1);
            rows_.insert(head, newMiddle, Row());
            std::copy(next.cbegin() + head, next.cbegin() + head + newMiddle, rows_.begin() + head);
            endInsertRows();
        }
        announce(head + newMiddle, newSize);
    }

private:
    QList<Row> rows_;
};

} // namespace zorvik
