// Something that shows or plays a notifier's data and reads it again when told it changed.
#pragma once

class Notifier;

class Subscriber {
public:
    virtual void Update(Notifier* notifier) = 0;
    // The notifier goes away; the subscriber must forget it.
    virtual void NotifierDeleted(Notifier*) {}
    virtual ~Subscriber() = default;
};
