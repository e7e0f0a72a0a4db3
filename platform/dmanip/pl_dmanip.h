// The manipulation manager: panning and zooming computed from pointer
// contacts, shaped as the engine's touch code expects of the platform's
// manipulation service.
//
//   IDirectManipulationManager  one per process user (CoCreateInstance of
//       CLSID_DirectManipulationManager once register_direct_manipulation_class
//       ran); Activate(window) lets the window's pointer messages through
//       ProcessInput; CreateViewport makes a viewport of a window.
//   IDirectManipulationViewport  its configuration (what the contacts may
//       do), options, event handlers, the contacts handed to it (SetContact)
//       and its one content.
//   IDirectManipulationContent  the content's transform: six floats (m11,
//       m12, m21, m22, dx, dy); a point (x, y) maps to (x*m11 + y*m21 + dx,
//       x*m12 + y*m22 + dy), in the window's device pixels.
//
// The transform follows the contacts from where they stood when the last
// contact joined or left (or the transform was synchronised): the centroid's
// move translates (on the axes the configuration allows), and with two or
// more contacts and scaling allowed the first two contacts' distance scales
// and their angle rotates about the starting centroid. With rails on an
// axis, a pan whose first 8 pixels run within 22.5 degrees of that axis
// locks to it: the translation across it stays where it was when the rail
// locked, until the interaction ends.
//
// Status: BUILDING when made, ENABLED after Enable, RUNNING while it holds a
// contact, READY once the last contact lifted. Every change is told to the
// viewport's handlers (OnViewportStatusChanged, current then previous), and
// an interaction's start and end (INTERACTION_BEGIN, INTERACTION_END) to
// those that are interaction handlers too. Callbacks come from inside
// ProcessInput (and Enable, for its status), on the calling thread:
// OnContentUpdated whenever an input message changed the transform of a
// running viewport. Handlers may call back into the viewport and may
// abandon it.
//
// ProcessInput reads WM_POINTERDOWN, WM_POINTERUPDATE and DM_POINTERHITTEST
// (the pointer's screen position, lParam) and WM_POINTERUP (the contact
// leaves every viewport) of activated windows; it answers S_OK and never
// claims a message (*handled FALSE). A viewport takes a contact only for a
// pointer whose position the manager has seen (E_INVALIDARG otherwise).
// After Abandon every call of the viewport answers E_UNEXPECTED, and the
// manager forgets it. Objects belong to the thread that made the manager;
// nothing is locked.
#pragma once

#include <cstdint>

#include "platform/com/pl_com.h"
#include "platform/window/pl_window.h"

constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);

enum DIRECTMANIPULATION_STATUS : int32_t {
  DIRECTMANIPULATION_BUILDING = 0,
  DIRECTMANIPULATION_ENABLED = 1,
  DIRECTMANIPULATION_RUNNING = 3,
  DIRECTMANIPULATION_READY = 5,
};

enum DIRECTMANIPULATION_INTERACTION_TYPE : int32_t {
  DIRECTMANIPULATION_INTERACTION_BEGIN = 0,
  DIRECTMANIPULATION_INTERACTION_END = 100,
};

// Configuration bits: interaction, translation on x and y, scaling, rails.
constexpr DWORD DIRECTMANIPULATION_CONFIGURATION_INTERACTION = 0x1,
                DIRECTMANIPULATION_CONFIGURATION_TRANSLATION_X = 0x2,
                DIRECTMANIPULATION_CONFIGURATION_TRANSLATION_Y = 0x4, DIRECTMANIPULATION_CONFIGURATION_SCALING = 0x10,
                DIRECTMANIPULATION_CONFIGURATION_RAILS_X = 0x100, DIRECTMANIPULATION_CONFIGURATION_RAILS_Y = 0x200;
// Viewport options: the viewport reads input, pixel snapping off.
constexpr DWORD DIRECTMANIPULATION_VIEWPORT_OPTIONS_INPUT = 0x4,
                DIRECTMANIPULATION_VIEWPORT_OPTIONS_DISABLEPIXELSNAPPING = 0x10;

struct IDirectManipulationViewport;

struct IDirectManipulationContent : IUnknown {
  static constexpr GUID iid = {0x080FCB43, 0x3791, 0x40E5, {0x92, 0x00, 0x36, 0x8F, 0x01, 0x79, 0x33, 0xBD}};
  // Fills `count` floats (at most 6) of the transform; E_INVALIDARG for a
  // null matrix or another count than 6.
  virtual HRESULT GetContentTransform(float* matrix, DWORD count) = 0;
  // Sets the transform (6 floats); the contacts then count from where they
  // stand.
  virtual HRESULT SyncContentTransform(const float* matrix, DWORD count) = 0;

 protected:
  ~IDirectManipulationContent() = default;
};

struct IDirectManipulationViewportEventHandler : IUnknown {
  static constexpr GUID iid = {0x4F2AB21B, 0x4FF1, 0x49FE, {0x8A, 0xB0, 0x0A, 0x90, 0xB2, 0xA3, 0xC8, 0x52}};
  virtual HRESULT OnViewportStatusChanged(IDirectManipulationViewport* viewport, DIRECTMANIPULATION_STATUS current,
                                          DIRECTMANIPULATION_STATUS previous) = 0;
  virtual HRESULT OnViewportUpdated(IDirectManipulationViewport* viewport) = 0;
  virtual HRESULT OnContentUpdated(IDirectManipulationViewport* viewport, IDirectManipulationContent* content) = 0;

 protected:
  ~IDirectManipulationViewportEventHandler() = default;
};

struct IDirectManipulationInteractionEventHandler : IUnknown {
  static constexpr GUID iid = {0xAD2160B5, 0x24E1, 0x40EE, {0x9D, 0x87, 0xCE, 0x3A, 0xE2, 0x72, 0x50, 0x96}};
  virtual HRESULT OnInteraction(IDirectManipulationViewport* viewport, DIRECTMANIPULATION_INTERACTION_TYPE type) = 0;

 protected:
  ~IDirectManipulationInteractionEventHandler() = default;
};

struct IDirectManipulationViewport : IUnknown {
  static constexpr GUID iid = {0x915FB72E, 0x6777, 0x4996, {0xA2, 0xA5, 0x26, 0xE7, 0xA0, 0x35, 0x1C, 0x4C}};
  virtual HRESULT Enable() = 0;
  virtual HRESULT SetContact(UINT pointer_id) = 0;
  virtual HRESULT GetStatus(DIRECTMANIPULATION_STATUS* status) = 0;
  virtual HRESULT GetPrimaryContent(REFIID riid, void** out) = 0;
  virtual HRESULT SetViewportOptions(DWORD options) = 0;
  // E_INVALIDARG without the interaction bit, without a translation or
  // scaling, or with rails on an axis that does not translate.
  virtual HRESULT ActivateConfiguration(DWORD configuration) = 0;
  // Keeps the handler (one reference) until Abandon; *cookie numbers it.
  virtual HRESULT AddEventHandler(HWND window, IDirectManipulationViewportEventHandler* handler, DWORD* cookie) = 0;
  virtual HRESULT Abandon() = 0;

 protected:
  ~IDirectManipulationViewport() = default;
};

struct IDirectManipulationManager : IUnknown {
  static constexpr GUID iid = {0x7B8374E8, 0x3708, 0x4F9E, {0xA1, 0x25, 0x3C, 0x62, 0x80, 0x27, 0x55, 0x7B}};
  virtual HRESULT Activate(HWND window) = 0;
  virtual HRESULT ProcessInput(const MSG* message, BOOL* handled) = 0;
  // A viewport of the window (frame info must be null); E_INVALIDARG
  // without a window.
  virtual HRESULT CreateViewport(IUnknown* frame_info, HWND window, REFIID riid, void** out) = 0;

 protected:
  ~IDirectManipulationManager() = default;
};

inline constexpr GUID IID_IDirectManipulationManager = IDirectManipulationManager::iid;
inline constexpr GUID IID_IDirectManipulationViewport = IDirectManipulationViewport::iid;
inline constexpr GUID IID_IDirectManipulationContent = IDirectManipulationContent::iid;
inline constexpr GUID CLSID_DirectManipulationManager = {
    0x115DA2C1, 0xE1B7, 0x4DF8, {0x9D, 0x88, 0xA7, 0x81, 0x28, 0x93, 0xAE, 0xBC}};

namespace platform {

// Adds the manager's class to the process's class table (in process only).
void register_direct_manipulation_class();

}  // namespace platform
