/*
 * Keeps a list of subscribers and calls them in turn on a change and on destruction.
 */
#include "model/Notifier.h"

Notifier::Notifier() : m_subscribers(10) {}

Notifier::~Notifier() {
    for (POSITION pos = m_subscribers.GetHeadPosition(); pos;) {
        Subscriber* subscriber = m_subscribers.GetNext(pos);
        subscriber->NotifierDeleted(this);
    }
    m_subscribers.RemoveAll();
}

void Notifier::Subscribe(Subscriber* subscriber) { m_subscribers.AddTail(subscriber); }

void Notifier::Unsubscribe(Subscriber* subscriber) {
    // Find returns the first match, so a subscriber added twice needs two calls.
    POSITION pos = m_subscribers.Find(subscriber);
    if (pos)
        m_subscribers.RemoveAt(pos);
}

void Notifier::Notify() {
    for (POSITION pos = m_subscribers.GetHeadPosition(); pos;) {
        // GetNext moves pos on before the call, so removing the current node is harmless.
        Subscriber* subscriber = m_subscribers.GetNext(pos);
        subscriber->Update(this);
    }
}
