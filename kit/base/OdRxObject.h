#pragma once
// Reference-counted kit objects and the smart pointer that holds them.
#include <atomic>
#include <typeinfo>
#include <utility>

#include "OdError.h"

// Base of every reference-counted kit object. A new object starts with no
// references; the first OdSmartPtr takes one. Objects that live elsewhere (a
// static application object) override addRef/release to do nothing.
class OdRxObject {
 public:
  OdRxObject() = default;
  OdRxObject(const OdRxObject&) : m_refs(0) {}
  OdRxObject& operator=(const OdRxObject&) { return *this; }
  virtual ~OdRxObject() = default;

  virtual void addRef() { m_refs.fetch_add(1, std::memory_order_relaxed); }
  virtual void release() {
    if (m_refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  long numRefs() const { return m_refs.load(); }
  virtual const char* isA() const { return typeid(*this).name(); }

 private:
  std::atomic<long> m_refs{0};
};

template <class T>
class OdSmartPtr {
 public:
  OdSmartPtr() = default;
  OdSmartPtr(std::nullptr_t) {}
  OdSmartPtr(T* p) : m_p(p) { if (m_p) m_p->addRef(); }
  OdSmartPtr(const OdSmartPtr& o) : m_p(o.m_p) { if (m_p) m_p->addRef(); }
  OdSmartPtr(OdSmartPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  OdSmartPtr(const OdSmartPtr<U>& o) : m_p(o.get()) { if (m_p) m_p->addRef(); }
  ~OdSmartPtr() { if (m_p) m_p->release(); }

  OdSmartPtr& operator=(OdSmartPtr o) noexcept { std::swap(m_p, o.m_p); return *this; }

  // A checked cast from any kit object: a null pointer stays null, an object
  // of another class raises OdError_NotThatKindOfClass.
  template <class U>
  static OdSmartPtr cast(const OdSmartPtr<U>& o) {
    if (!o) return {};
    T* p = dynamic_cast<T*>(o.get());
    if (!p) throw OdError_NotThatKindOfClass(typeid(*o.get()).name(), typeid(T).name());
    return OdSmartPtr(p);
  }
  template <class U>
  static OdSmartPtr cast(U* o) {
    if (!o) return {};
    T* p = dynamic_cast<T*>(o);
    if (!p) throw OdError_NotThatKindOfClass(typeid(*o).name(), typeid(T).name());
    return OdSmartPtr(p);
  }
  // The same test without the exception.
  template <class U>
  static OdSmartPtr tryCast(const OdSmartPtr<U>& o) {
    return OdSmartPtr(o ? dynamic_cast<T*>(o.get()) : nullptr);
  }

  T* get() const noexcept { return m_p; }
  T* operator->() const {
    if (!m_p) throw OdError(eNullPtr);
    return m_p;
  }
  T& operator*() const {
    if (!m_p) throw OdError(eNullPtr);
    return *m_p;
  }
  explicit operator bool() const noexcept { return m_p != nullptr; }
  bool isNull() const noexcept { return m_p == nullptr; }
  void release() { if (m_p) { m_p->release(); m_p = nullptr; } }
  // Takes over a pointer whose reference is already counted.
  void attach(T* p) { release(); m_p = p; }
  T* detach() noexcept { return std::exchange(m_p, nullptr); }

  friend bool operator==(const OdSmartPtr& a, const OdSmartPtr& b) noexcept { return a.m_p == b.m_p; }
  friend bool operator==(const OdSmartPtr& a, std::nullptr_t) noexcept { return a.m_p == nullptr; }

 private:
  T* m_p = nullptr;
};

using OdRxObjectPtr = OdSmartPtr<OdRxObject>;

// Creates a reference-counted object and hands back its first reference.
template <class T, class... Args>
OdSmartPtr<T> odrxCreate(Args&&... args) {
  return OdSmartPtr<T>(new T(std::forward<Args>(args)...));
}
