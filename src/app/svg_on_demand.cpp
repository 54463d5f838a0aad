// QtSvg writes the data-array map as an SVG file, which only the map window's export asks
// for; loading and relocating the library at every start cost more than the window's own
// code. So the window program links these definitions of the few QSvgGenerator functions
// the picture code calls: each forwards to the same function of the system's QtSvg, which
// is loaded (by its soname, from the system's library path, as the dynamic loader would)
// at the first call. tessara-cli and the tests link QtSvg itself.
//
// The object stays the library's own: its constructor and destructor are the library's,
// called on the same memory, so its virtual functions and its private data are QtSvg's.
// A call of another QSvgGenerator function makes the window program's link fail.
#include <QRect>
#include <QSize>
#include <QString>
#include <QSvgGenerator>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

namespace {

constexpr char Library_Name[] = "libQt6Svg.so." QT_STRINGIFY(QT_VERSION_MAJOR);

// A program without its QtSvg cannot go on, as when the loader misses it at start.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "tessara: %s: %s\n", Library_Name, what ? what : "cannot be loaded");
    std::abort();
}

void* Symbol(const char* name)
{
    static void* const library = [] {
        void* handle = dlopen(Library_Name, RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            Fail(dlerror());
        return handle;
    }();
    void* symbol = dlsym(library, name);
    if (!symbol)
        Fail(dlerror());
    return symbol;
}

// The library's function of that symbol, called as the C++ ABI calls a member function:
// the object first, then the arguments.
template <typename... TArgs> void Call(const char* symbol, void* object, TArgs... args)
{
    using TFunction = void (*)(void*, TArgs...);
    reinterpret_cast<TFunction>(Symbol(symbol))(object, args...);
}

} // namespace

// A constructor or destructor cannot be forwarded in C++ (it would build the object's
// bases a second time): these two are defined under their symbols' names instead.
extern "C" void Tessara_Svg_Generator_Construct(void* object) __asm__("_ZN13QSvgGeneratorC1Ev");
extern "C" void Tessara_Svg_Generator_Destroy(void* object) __asm__("_ZN13QSvgGeneratorD1Ev");

extern "C" void Tessara_Svg_Generator_Construct(void* object)
{
    static const auto real = reinterpret_cast<void (*)(void*)>(Symbol("_ZN13QSvgGeneratorC1Ev"));
    real(object);
}

extern "C" void Tessara_Svg_Generator_Destroy(void* object)
{
    static const auto real = reinterpret_cast<void (*)(void*)>(Symbol("_ZN13QSvgGeneratorD1Ev"));
    real(object);
}

void QSvgGenerator::setOutputDevice(QIODevice* outputDevice)
{
    Call("_ZN13QSvgGenerator15setOutputDeviceEP9QIODevice", this, outputDevice);
}

void QSvgGenerator::setSize(const QSize& size)
{
    Call("_ZN13QSvgGenerator7setSizeERK5QSize", this, &size);
}

void QSvgGenerator::setViewBox(const QRect& viewBox)
{
    Call("_ZN13QSvgGenerator10setViewBoxERK5QRect", this, &viewBox);
}

void QSvgGenerator::setTitle(const QString& title)
{
    Call("_ZN13QSvgGenerator8setTitleERK7QString", this, &title);
}
