// The part of DirectSound 8 that the game calls: the DirectSound object, made
// through CoCreateInstance, which owns the audio device for as long as it
// lives. The DirectMusic performance plays through it. Declared in our own words.
#pragma once

#include "platform/Com.h"

extern const CLSID CLSID_DirectSound;
extern const IID IID_IDirectSound;
extern const IID IID_IDirectSound8;

class IDirectSound : public IUnknown {
protected:
    ~IDirectSound() = default;
};

class IDirectSound8 : public IDirectSound {
protected:
    ~IDirectSound8() = default;
};

// CoCreateInstance's maker: opens the audio device; a failure to open it is
// a failure to create (E_FAIL, no object).
HRESULT DxSoundCreateObject(REFIID iid, void** object);
