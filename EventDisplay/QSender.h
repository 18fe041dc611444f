// The sender operations a display class forwards to its embedded TQObjSender (member
// `fQObject`): Connect names the object and its class as the sender first.
#pragma once

#include "TQObject.h"

#define EVD_FORWARD_SENDER(ClassName)                                                                    \
 public:                                                                                                 \
  Bool_t Connect(const char* signal, const char* receiverClass, void* receiver, const char* slot) {      \
    fQObject.SetSender(this);                                                                            \
    fQObject.SetSenderClassName(ClassName);                                                              \
    return fQObject.Connect(signal, receiverClass, receiver, slot);                                      \
  }                                                                                                      \
  Bool_t Disconnect(const char* signal = nullptr, void* receiver = nullptr, const char* slot = nullptr) { \
    return fQObject.Disconnect(signal, receiver, slot);                                                  \
  }                                                                                                      \
  virtual void HighPriority(const char* signal, const char* slot = nullptr) {                            \
    fQObject.HighPriority(signal, slot);                                                                 \
  }                                                                                                      \
  virtual void LowPriority(const char* signal, const char* slot = nullptr) {                             \
    fQObject.LowPriority(signal, slot);                                                                  \
  }                                                                                                      \
  template <class... A>                                                                                  \
  void Emit(const char* signal, A... args) {                                                             \
    fQObject.Emit(signal, args...);                                                                      \
  }                                                                                                      \
  template <class... A>                                                                                  \
  void EmitVA(const char* signal, Int_t nargs, A... args) {                                              \
    fQObject.EmitVA(signal, nargs, args...);                                                             \
  }                                                                                                      \
  TList* GetListOfSignals() const { return fQObject.GetListOfSignals(); }                               \
  virtual void Destroyed() { fQObject.Destroyed(); }                                                     \
  virtual void ChangedBy(const char* method) { fQObject.ChangedBy(method); }                             \
  virtual void Message(const char* msg) { fQObject.Message(msg); }                                       \
                                                                                                         \
 private:
