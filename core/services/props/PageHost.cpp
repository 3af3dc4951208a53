/*
 * Holds the program-wide hooks through which pages get shown: a shared host, a factory for
 * separate hosts and an opener for the pin dialog. While a hook is unset, its call falls back to a
 * cancelling host or does nothing.
 */
#include "core/services/props/PageHost.h"

#include "core/services/props/PropertyPage.h"

namespace {

class CancellingHost final : public PageHost {
public:
    int ShowModal(PropertyPage&) override { return mrCancel; }
};

CancellingHost gCancellingHost;
PageHost* gShared = nullptr;
std::function<std::unique_ptr<PageHost>()> gFactory;
std::function<void(const QString&)> gPinOpener;

}  // namespace

PageHost& SharedPropertyDialog() {
    return gShared ? *gShared : gCancellingHost;
}

// Only the pointer is kept, so remove it with nullptr before the host is destroyed.
void SetSharedPropertyDialog(PageHost* host) {
    gShared = host;
}

std::unique_ptr<PageHost> CreatePropertyDialog() {
    if (gFactory) return gFactory();
    return std::make_unique<CancellingHost>();
}

void SetPropertyDialogFactory(std::function<std::unique_ptr<PageHost>()> factory) {
    gFactory = std::move(factory);
}

void SetPinPortDialogOpener(std::function<void(const QString&)> opener) {
    gPinOpener = std::move(opener);
}

void OpenPinPortDialog(const QString& caption) {
    if (gPinOpener) gPinOpener(caption);
}
