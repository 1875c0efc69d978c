#pragma once
// State documents as the plug-in writes them, for tests that compare saved bytes: the product
// version comes from the build, where it is declared once.

#include "hummerlin_version.hpp"

#include <string>
#include <string_view>

namespace hummerlin::test_support {

/// {"version":"<product version>","params":<params>,"fields":<fields>}
inline std::string state_document(std::string_view params, std::string_view fields) {
    return std::string(R"({"version":")") + std::string(PRODUCT_VERSION) + R"(","params":)" +
           std::string(params) + R"(,"fields":)" + std::string(fields) + "}";
}

/// The document of an instance at its defaults, with the editor at its default size.
inline std::string default_document() {
    return state_document(
        R"({"bass":{"bool":false},"bend":{"bool":false},"conf":{"f32":0.5},"fast":{"bool":false},)"
        R"("gate":{"f32":-45.0},)"
        R"("octave":{"i32":0},"rel":{"f32":53.0},"settle":{"f32":32.0},"split":{"f32":80.0},)"
        R"("thru":{"bool":false}})",
        R"({"editor-state-2":"{\"size\":[460,660]}"})");
}

/// A document as a version before "Fast response" wrote it: every other parameter, octave +1.
inline std::string document_without_fast() {
    return state_document(
        R"({"bass":{"bool":false},"bend":{"bool":false},"conf":{"f32":0.5},"gate":{"f32":-45.0},)"
        R"("octave":{"i32":1},"rel":{"f32":53.0},"settle":{"f32":32.0},"split":{"f32":80.0},)"
        R"("thru":{"bool":false}})",
        R"({"editor-state-2":"{\"size\":[460,660]}"})");
}

} // namespace hummerlin::test_support
