/*
 * Loads the built module, runs its platform entry point and hands out factories from it. The first
 * call to get() does the loading; each `Plugin` then takes a new factory, passes it to its
 * Vst3Instance base and checks on destruction that nothing is still referenced. Two small helpers
 * convert between UTF-16 and ASCII text.
 */
#include "vst3_module.hpp"

namespace hummerlin::tests {

Vst3Module::Vst3Module() : library_(open_shared_library(HUMMERLIN_VST3_MODULE)) {
    if (library_.handle == nullptr) {
        // A constructor cannot use gtest's ASSERT macros, which return a value-less `return` from
        // the function, so the failure is recorded and the return is explicit.
        ADD_FAILURE() << "cannot load the module: " << library_.error;
        return;
    }
#ifdef _WIN32
    using Entry = bool (*)();
    const auto entry = reinterpret_cast<Entry>(symbol("InitDll"));
    EXPECT_NE(entry, nullptr);
    if (entry != nullptr) {
        EXPECT_TRUE(entry());
    }
#else
    using Entry = bool (*)(void*);
    const auto entry = reinterpret_cast<Entry>(symbol("ModuleEntry"));
    EXPECT_NE(entry, nullptr);
    if (entry != nullptr) {
        EXPECT_TRUE(entry(library_.handle));
    }
#endif
}

Vst3Module& Vst3Module::get() {
    static Vst3Module module;
    return module;
}

void* Vst3Module::symbol(const char* name) const {
    return library_.symbol(name);
}

IPluginFactory* Vst3Module::new_factory() const {
    using GetFactory = IPluginFactory* (*)();
    const auto get_factory = reinterpret_cast<GetFactory>(symbol("GetPluginFactory"));
    // A missing export gives null, which the Vst3Instance constructor turns into an exception.
    return get_factory != nullptr ? get_factory() : nullptr;
}

Plugin::Plugin() : Vst3Instance(Vst3Module::get().new_factory(), CLASS_ID.data()) {}

Plugin::~Plugin() {
    // Runs before the base destructor, whose own close() then finds only null pointers.
    EXPECT_TRUE(close()) << "the instance or its factory outlived its last reference";
}

std::string ascii(const Vst::TChar* text) {
    std::string out;
    for (std::size_t i = 0; text[i] != 0; ++i) {
        // Works per UTF-16 unit, so a character stored as a surrogate pair becomes two question
        // marks.
        out.push_back(text[i] < 0x80 ? static_cast<char>(text[i]) : '?');
    }
    return out;
}

std::u16string utf16(std::string_view ascii_text) {
    return std::u16string(ascii_text.begin(), ascii_text.end());
}

} // namespace hummerlin::tests
