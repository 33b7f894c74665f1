#pragma once
// The interfaces through which the configuration loaders hand properties and
// content to an entity. Neither owns anything; an entity derives from them
// virtually, so each object has one of each however it is reached.

class PropCallBack {
public:
    PropCallBack() = default;

    // One property read for the entity.
    virtual int getPropertiesCallback(const char* name, unsigned long long type, const char* value,
                                      unsigned long long number) = 0;
    // One property changed for the entity; entities that keep no changes accept it.
    virtual int getPropertiesCallbackUpdate(const char* name, unsigned long long type, const char* value,
                                            unsigned long long number, bool flag)
    {
        return 0;
    }

protected:
    // Not a deletion point: objects are destroyed through their entity class.
    ~PropCallBack() = default;
    PropCallBack(const PropCallBack&) = default;
    PropCallBack& operator=(const PropCallBack&) = default;
};

class ContentCallBack {
public:
    ContentCallBack() = default;

    // One content entry of the given content type.
    virtual int initContentCallback(unsigned long long id, const char* text) = 0;
    virtual void SetCaseSensitive(bool on) = 0;

protected:
    ~ContentCallBack() = default;
    ContentCallBack(const ContentCallBack&) = default;
    ContentCallBack& operator=(const ContentCallBack&) = default;
};
