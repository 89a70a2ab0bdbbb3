// Internal header of the Steam layer: the receivers that bind a handler
// object and one of its methods to a callback id (SteamCallback) or to one
// asynchronous call (SteamCallResult), and the base of the handler objects
// made for one call each.
//
// A SteamCallResult is disarmed before its method runs (the client ends the
// registration with the delivery), so the method may re-arm it or delete the
// object that holds it; nothing touches the receiver after the method.
#pragma once

#include "engine/net/steam/steam.h"
#include "engine/net/steam/steam_api.h"

template <class T, class P>
class SteamCallback final : public CSteamReceiver {
public:
    using Method = void (T::*)(const P* result);
    SteamCallback(T* object, Method method) : m_object(object), m_method(method) {}
    ~SteamCallback() { Unregister(); }
    SteamCallback(const SteamCallback&) = delete;
    SteamCallback& operator=(const SteamCallback&) = delete;

    void Register() {
        if (m_registered) return;
        Steam.api.registerCallback(this, P::k_iCallback);
        m_registered = true;
    }
    void Unregister() {
        if (!m_registered) return;
        m_registered = false;
        Steam.api.unregisterCallback(this);
    }
    void OnCallback(const void* result) override {
        (m_object->*m_method)(static_cast<const P*>(result));
    }
    void OnCallResult(const void*, bool, SteamAPICall_t) override {}

private:
    T* m_object;
    Method m_method;
    bool m_registered = false;
};

template <class T, class P>
class SteamCallResult final : public CSteamReceiver {
public:
    using Method = void (T::*)(const P* result, bool ioFailure);
    SteamCallResult(T* object, Method method) : m_object(object), m_method(method) {}
    ~SteamCallResult() { Cancel(); }
    SteamCallResult(const SteamCallResult&) = delete;
    SteamCallResult& operator=(const SteamCallResult&) = delete;

    // Arms the receiver for the call (disarming an earlier one); a call of 0
    // (none was made) leaves it disarmed.
    void Set(SteamAPICall_t call) {
        Cancel();
        if (call == 0) return;
        m_call = call;
        Steam.api.registerCallResult(this, call);
    }
    void Cancel() {
        if (m_call == 0) return;
        const SteamAPICall_t call = m_call;
        m_call = 0;
        Steam.api.unregisterCallResult(this, call);
    }
    bool IsActive() const { return m_call != 0; }
    void OnCallback(const void*) override {}
    void OnCallResult(const void* result, bool ioFailure, SteamAPICall_t call) override {
        if (call != m_call) return;
        m_call = 0;
        (m_object->*m_method)(static_cast<const P*>(result), ioFailure);
    }

private:
    T* m_object;
    Method m_method;
    SteamAPICall_t m_call = 0;
};

// A handler object made for one asynchronous call. It deletes itself after
// its answer; the layer's shutdown deletes the ones still waiting.
class CSteamCallHandler {
public:
    CSteamCallHandler() { Steam.handlers.insert(this); }
    virtual ~CSteamCallHandler() { Steam.handlers.erase(this); }
    CSteamCallHandler(const CSteamCallHandler&) = delete;
    CSteamCallHandler& operator=(const CSteamCallHandler&) = delete;
};
