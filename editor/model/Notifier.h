// Tells its subscribers that its data changed. The subscribers are not owned; they are told when
// the notifier goes away.
#pragma once
#include <afx.h>
#include <afxtempl.h>

#include "model/Subscriber.h"

class Notifier {
public:
    Notifier();
    virtual ~Notifier();

    Notifier(const Notifier&) = delete;
    Notifier& operator=(const Notifier&) = delete;

    // Appended; no check for duplicates.
    virtual void Subscribe(Subscriber* subscriber);
    // A subscriber that is not subscribed is ignored.
    virtual void Unsubscribe(Subscriber* subscriber);
    // Update on every subscriber in subscription order; a subscriber may unsubscribe itself from
    // within its Update.
    virtual void Notify();

    int GetSubscriberCount() const { return static_cast<int>(m_subscribers.GetCount()); }

private:
    CList<Subscriber*, Subscriber*> m_subscribers;
};
