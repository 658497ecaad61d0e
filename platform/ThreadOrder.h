#pragma once

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <utility>

// A call handed to another thread through Qt's event queue runs after everything the
// sending thread did before it, but ThreadSanitizer cannot see that: Qt's library is not
// built with it. PostOrdered tells it; in other builds it is a plain invokeMethod.
#if defined(__SANITIZE_THREAD__)
#define TARNEL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TARNEL_THREAD_SANITIZER 1
#endif
#endif

#ifdef TARNEL_THREAD_SANITIZER
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#endif

namespace tarnel {

// What this thread did so far happens before whoever calls Acquired on the same token.
inline void Released(const QObject* token) {
#ifdef TARNEL_THREAD_SANITIZER
    __tsan_release(const_cast<QObject*>(token));
#else
    (void)token;
#endif
}
inline void Acquired(const QObject* token) {
#ifdef TARNEL_THREAD_SANITIZER
    __tsan_acquire(const_cast<QObject*>(token));
#else
    (void)token;
#endif
}

// Runs call on the thread of context, as QMetaObject::invokeMethod does; with
// Qt::BlockingQueuedConnection what the call did is also seen once this returns.
template <typename TCall>
void PostOrdered(QObject* context, TCall call, Qt::ConnectionType type = Qt::QueuedConnection) {
    // The call is made before the release, so all of it is seen; Qt's own small
    // wrapper around the pointer is its business (see tests/tsan.supp).
    // A call dropped unrun (its context gone first) is freed with Qt's wrapper.
    auto payload = std::make_shared<TCall>(std::move(call));
    Released(context);
    QMetaObject::invokeMethod(
        context,
        [context, payload] {
            Acquired(context);
            (*payload)();
            Released(context);
        },
        type);
    if (type == Qt::BlockingQueuedConnection)
        Acquired(context);
}

} // namespace tarnel
