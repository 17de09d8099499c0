#pragma once

#include <QEvent>
#include <QObject>
#include <functional>
#include <utility>

// Shows the events of one object to a function before the object gets them; the function
// returns true for an event that the object must not see. The hook lives as long as the
// object it watches.
class EventHook : public QObject {
public:
    EventHook(QObject* watched, std::function<bool(QEvent*)> handler)
        : QObject(watched), Handler(std::move(handler)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override { return Handler(event); }

private:
    std::function<bool(QEvent*)> Handler;
};
