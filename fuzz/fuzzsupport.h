#pragma once

// What the widget harnesses share besides the input (fuzzinput.h): the offscreen application and
// a shown, active window.

#include "fuzzinput.h"

#include <QApplication>
#include <QHash>
#include <QPixmapCache>
#include <QSet>
#include <QThreadPool>
#include <QWidget>

#include <malloc.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

// Weak: a build without ASan (-DLIFE_FUZZ_SANITIZERS=undefined) has none of these.
#pragma weak __sanitizer_get_current_allocated_bytes
#pragma weak __sanitizer_get_heap_size
#pragma weak __sanitizer_print_memory_profile
#pragma weak __sanitizer_purge_allocator
#pragma weak __sanitizer_install_malloc_and_free_hooks
#pragma weak __sanitizer_get_allocated_size

// QtCore's table of hooks that debuggers and profilers use; entry 3 is called in every QObject's
// constructor, entry 4 in its destructor.
extern Q_CORE_EXPORT quintptr qtHookData[];

namespace fuzz {

// The process's resident memory.
inline long long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long long pages = 0;
    long long resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// What a long run keeps, for finding what accumulates: with LIFE_FUZZ_MEMORY=N set, every N
// inputs memoryReport() prints the resident memory, the heap the sanitizer's allocator has in use
// and has mapped, the most and the mean that one input freed (what the quarantine has to hold for
// a late use inside an input to be caught), the number of live QObjects and the classes with the
// most of them; with LIFE_FUZZ_MEMORY_PROFILE set too, the live heap by allocation stack.
class MemoryReport
{
    using ObjectHook = void (*)(QObject *);

public:
    // Never destroyed: Qt's own globals still destroy objects after the static destructors.
    static MemoryReport &instance()
    {
        static auto *report = new MemoryReport;
        return *report;
    }
    void afterInput()
    {
        if (m_every <= 0)
            return;
        const std::size_t freed = s_freed.exchange(0, std::memory_order_relaxed);
        m_mostFreed = std::max(m_mostFreed, freed);
        m_allFreed += freed;
        if (++m_inputs % m_every != 0)
            return;
        QHash<QByteArray, int> byClass;
        for (QObject *object : std::as_const(m_objects))
            ++byClass[object->metaObject()->className()];
        std::vector<std::pair<int, QByteArray>> top;
        for (auto it = byClass.cbegin(); it != byClass.cend(); ++it)
            top.emplace_back(it.value(), it.key());
        std::sort(top.rbegin(), top.rend());
        top.resize(std::min<std::size_t>(top.size(), 6));
        QByteArray classes;
        for (const auto &[count, name] : top)
            classes += " " + name + "=" + QByteArray::number(count);
        std::size_t inUse = 0;
        std::size_t mapped = 0;
        if (__sanitizer_get_heap_size != nullptr) {
            inUse = __sanitizer_get_current_allocated_bytes();
            mapped = __sanitizer_get_heap_size();
        } else {
            const struct mallinfo2 info = mallinfo2();
            inUse = info.uordblks + info.hblkhd;
            mapped = info.arena + info.hblkhd;
        }
        std::fprintf(stderr,
                     "memory: inputs %lld rss %lld KiB heap in use %zu KiB mapped %zu KiB freed by "
                     "an input at most %zu KiB, %zu KiB on average QObjects %lld:%s\n",
                     m_inputs, residentKiB(), inUse / 1024, mapped / 1024, m_mostFreed / 1024,
                     m_allFreed / static_cast<std::size_t>(m_inputs) / 1024,
                     static_cast<long long>(m_objects.size()), classes.constData());
        // The live heap by allocation stack, largest first: as deep as malloc_context_size.
        if (__sanitizer_print_memory_profile != nullptr &&
            qEnvironmentVariableIsSet("LIFE_FUZZ_MEMORY_PROFILE"))
            __sanitizer_print_memory_profile(90, 40);
    }

private:
    MemoryReport() : m_every(qEnvironmentVariableIntValue("LIFE_FUZZ_MEMORY"))
    {
        if (m_every <= 0)
            return;
        if (__sanitizer_install_malloc_and_free_hooks != nullptr)
            __sanitizer_install_malloc_and_free_hooks(&allocating, &freeing);
        // Hooks of version 1 or later have the object entries; anything older is left alone.
        if (qtHookData[0] < 1)
            return;
        s_previousAdd = std::bit_cast<ObjectHook>(qtHookData[3]);
        s_previousRemove = std::bit_cast<ObjectHook>(qtHookData[4]);
        qtHookData[3] = std::bit_cast<quintptr>(&added);
        qtHookData[4] = std::bit_cast<quintptr>(&removed);
    }
    static void added(QObject *object)
    {
        instance().m_objects.insert(object);
        if (s_previousAdd)
            s_previousAdd(object);
    }
    static void removed(QObject *object)
    {
        instance().m_objects.remove(object);
        if (s_previousRemove)
            s_previousRemove(object);
    }
    // Called by the sanitizer's allocator after each allocation and before each free, on any
    // thread; it takes both or neither.
    static void allocating(const volatile void *, std::size_t) {}
    static void freeing(const volatile void *block)
    {
        s_freed.fetch_add(__sanitizer_get_allocated_size(block), std::memory_order_relaxed);
    }
    int m_every;
    long long m_inputs = 0;
    QSet<QObject *> m_objects;
    std::size_t m_mostFreed = 0;
    std::size_t m_allFreed = 0;
    static inline std::atomic<std::size_t> s_freed = 0;
    static inline ObjectHook s_previousAdd = nullptr;
    static inline ObjectHook s_previousRemove = nullptr;
};

// Called at the end of every input; prints only with LIFE_FUZZ_MEMORY set.
inline void memoryReport()
{
    MemoryReport::instance().afterInput();
}

// ASan's allocator keeps every page it has mapped for a size class, free or not, and gives free
// pages back only now and then (every 5 s at most) and only where no chunk on them is in use or
// quarantined; the quarantine holds the frees of the last ten inputs or so, in a mix of classes
// that moves with the inputs' window and font sizes, so each class keeps rising to new peaks. After
// every input (LIFE_FUZZ_PURGE=N: every N inputs, 0 never) the harness empties the quarantine and
// gives the free pages back. A use after free inside an input is still caught (the quarantine
// holds all that an input frees); memory freed in an earlier input stays poisoned, so a late use
// of it is caught until the allocator hands it out again. Such a use would not replay from the
// saved input alone in any case.
inline void releaseMemory()
{
    static const int every = [] {
        bool ok = false;
        const int value = qEnvironmentVariableIntValue("LIFE_FUZZ_PURGE", &ok);
        return ok ? value : 1;
    }();
    static long long inputs = 0;
    if (__sanitizer_purge_allocator == nullptr || every <= 0 || ++inputs % every != 0)
        return;
    __sanitizer_purge_allocator();
}

// The end of every input of a widget harness.
inline void endInput()
{
    releaseMemory();
    memoryReport();
}

inline void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Qt's warnings about the offscreen platform are noise here; fatal messages still stop.
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "qFatal: %s\n", message.toLocal8Bit().constData());
        std::abort();
    }
    if (qEnvironmentVariableIsSet("LIFE_FUZZ_VERBOSE"))
        std::fprintf(stderr, "qt: %s\n", message.toLocal8Bit().constData());
}

// One application for the whole run, on the offscreen platform. Never destroyed: it stays
// reachable, so the leak check does not count it, and no static destructor races Qt's own.
inline QApplication *startApplication()
{
    MemoryReport::instance(); // before the first QObject, to count them all
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    static int argc = 1;
    static char name[] = "life-fuzz";
    static char *argv[] = {name, nullptr};
    auto *app = new QApplication(argc, argv);
    // The style keeps what it draws (buttons, scroll bars, arrows) in Qt's pixmap cache, one
    // entry per size: the inputs' window and font sizes fill all of its 10 MiB within a few
    // thousand inputs, and the allocator's size classes hold that peak for good. A small cache
    // still serves every input (hits and evictions alike) and keeps a long run level.
    QPixmapCache::setCacheLimit(1024);
    // Qt converts large images in slices on its global thread pool, one thread per core. Each of
    // those threads keeps its own sanitizer caches of free and freed memory, filled class by class
    // as the inputs' sizes come round and never emptied while the thread lives (a purge empties
    // only the calling thread's): 14 threads kept 25 MiB more after 3,000 inputs. Allowed one
    // thread, Qt does that work on the thread that asks for it, as on a single core.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    return app;
}

// Shows window and makes it the active window, which keyboard focus needs.
inline void showActive(QWidget *window)
{
    window->show();
    window->activateWindow();
    for (int i = 0; i < 100 && QApplication::activeWindow() != window; ++i)
        QApplication::processEvents();
    if (QApplication::activeWindow() != window)
        fail("the harness window did not become active");
}

} // namespace fuzz
