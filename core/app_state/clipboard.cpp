/*
 * Sends text through one replaceable function held in a function-local static: the system
 * clipboard at first, whatever setWriter installs later, and the system clipboard again after
 * resetWriter.
 */
#include "app_state/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace zorvik {

namespace {

void systemWrite(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
}

Clipboard::Writer &writer()
{
    static Clipboard::Writer current = systemWrite;
    return current;
}

} // namespace

void Clipboard::setText(const QString &text)
{
    writer()(text);
}

void Clipboard::setWriter(Writer w)
{
    writer() = std::move(w);
}

void Clipboard::resetWriter()
{
    writer() = systemWrite;
}

} // namespace zorvik
