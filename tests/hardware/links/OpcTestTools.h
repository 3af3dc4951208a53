#pragma once
// An OPC client of the tests, as its dialog leaves it: a server and the items with their pins.
#include <QStringList>
#include <memory>

#include "hardware/links/OpcClient.h"

template <class Client>
std::unique_ptr<Client> OpcClientWith(const QStringList& ids, const QString& progId = QStringLiteral("Demo.Server.1")) {
    auto c = std::make_unique<Client>();
    c->progId = progId;
    for (const QString& id : ids) {
        TItemData item;
        item.itemId = id;
        c->items.push_back(item);
    }
    c->port().buildPins(int(ids.size()), c->isRead());
    c->rebuildPinList();
    return c;
}
