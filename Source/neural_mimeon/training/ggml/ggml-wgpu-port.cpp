#include "Source/neural_mimeon/training/ggml/ggml-wgpu-port.h"

#include <cstdlib>
#include <dlfcn.h>

namespace
{

// The library exports thousands of its own C++ symbols and has no SONAME: it is kept out of the
// global namespace (RTLD_LOCAL), and inside a host it binds to its own symbols before the host's
// (RTLD_DEEPBIND). The sanitizers' runtimes refuse RTLD_DEEPBIND, so sanitized builds go without.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GGML_WGPU_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define GGML_WGPU_SANITIZED 1
#endif
#endif

#ifdef GGML_WGPU_SANITIZED
constexpr int openFlags = RTLD_NOW | RTLD_LOCAL;
#else
constexpr int openFlags = RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND;
#endif

std::unique_ptr<ggml_wgpu_port> withoutImplementation(std::string reason)
{
    auto port = std::make_unique<ggml_wgpu_port>();
    port->unavailable = std::move(reason);
    return port;
}

} // namespace

std::unique_ptr<ggml_wgpu_port> ggml_wgpu_port_open(const char* path)
{
    // The OpenGL ES adapter is found through EGL without a window system; a platform the user
    // chose is kept.
    setenv("EGL_PLATFORM", "surfaceless", 0);
    dlerror();
    void* library = dlopen(path, openFlags);
    if (library == nullptr)
    {
        const char* why = dlerror();
        return withoutImplementation(std::string("the WebGPU library could not be loaded: ") + (why != nullptr ? why : path));
    }

    auto port = std::make_unique<ggml_wgpu_port>();
    std::string missing;
#define GGML_WGPU_PORT_LOAD(name, result, ...)                                                                                             \
    port->name = reinterpret_cast<result (*)(__VA_ARGS__)>(dlsym(library, "wgpu" #name));                                                  \
    if (port->name == nullptr)                                                                                                             \
        missing += (missing.empty() ? "" : ", ") + std::string("wgpu" #name);
    GGML_WGPU_PORT_FUNCTIONS(GGML_WGPU_PORT_LOAD)
#undef GGML_WGPU_PORT_LOAD

    if (!missing.empty())
    {
        dlclose(library);
        return withoutImplementation(std::string("the library ") + path + " is not the WebGPU library this build needs: it lacks "
                                     + missing);
    }
    // Never closed: the implementation starts threads and registers handlers that must not
    // outlive its code.
    return port;
}

const ggml_wgpu_port* ggml_wgpu_default_port()
{
    static const std::unique_ptr<ggml_wgpu_port> port = [] {
        const char* path = std::getenv(GGML_WGPU_LIBRARY_VARIABLE);
        return ggml_wgpu_port_open(path != nullptr && *path != '\0' ? path : GGML_WGPU_LIBRARY_NAME);
    }();
    return port.get();
}

const ggml_wgpu_port* ggml_wgpu_null_port()
{
    static const std::unique_ptr<ggml_wgpu_port> port = withoutImplementation("no WebGPU implementation was chosen");
    return port.get();
}
