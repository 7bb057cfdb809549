/*
 * Builds a table of 32 rows of 32 bits, where bit b of row a says whether layers a and b touch.
 * Reading by path hands the file's text to the text parser, which passes the parsed document to a
 * checker that returns an error message, empty on success. Rows start full and pairs only clear
 * bits.
 */
#include "engine/runtime/layers.h"

#include "engine/io/content.h"

namespace eng {

namespace {

// Expects a full matrix and clears bits as it reads, so an error can leave earlier pairs applied.
// No member is required: {} passes.
std::string check_matrix(const Json& doc, std::array<uint32_t, 32>& matrix) {
    if (!doc.is_object())
        return "expected a JSON object at the top";
    for (const auto& [key, value] : doc.items()) {
        if (key == "format") {
            if (!value.is_number_integer() || value.get<long long>() != kContentFormat)
                return "\"format\" must be " + std::to_string(kContentFormat);
        } else if (key == "names") {
            if (!value.is_object())
                return "\"names\" must be an object of layer numbers to names";
            for (const auto& [layer, name] : value.items()) {
                // The length and digit tests must precede std::stoi, which throws on text without
                // a number. "07" passes, "32" does not.
                const bool number = !layer.empty() && layer.size() <= 2 &&
                                    layer.find_first_not_of("0123456789") == std::string::npos &&
                                    std::stoi(layer) <= 31;
                if (!number)
                    return "\"names\": \"" + layer + "\" is not a layer from 0 to 31";
                if (!name.is_string())
                    return "\"names\": layer " + layer + " needs a string name";
            }
        } else if (key == "ignore") {
            if (!value.is_array())
                return "\"ignore\" must be an array of [layer, layer] pairs";
            for (size_t i = 0; i < value.size(); ++i) {
                const Json& pair = value[i];
                const std::string at = "\"ignore\" entry " + std::to_string(i);
                if (!pair.is_array() || pair.size() != 2)
                    return at + " must be [layer, layer]";
                long long a = 0, b = 0;
                std::string why = read_whole_number(pair[0], 0, 31, a);
                if (why.empty())
                    why = read_whole_number(pair[1], 0, 31, b);
                if (!why.empty())
                    return at + ": " + why;
                // Both rows change to keep the matrix symmetric: [11, 5] clears bit 5 of row 11
                // and bit 11 of row 5. Repeated pairs change nothing.
                matrix[a] &= ~(1u << b);
                matrix[b] &= ~(1u << a);
            }
        } else {
            return "unknown member \"" + key + "\"";
        }
    }
    return {};
}

}  // namespace

bool parse_layer_matrix(const std::string& text, const std::string& file,
                        std::array<uint32_t, 32>& matrix, std::string& error) {
    matrix.fill(0xffffffffu);
    Json doc;
    if (!parse_json(text, file, doc, error))
        return false;
    if (std::string why = check_matrix(doc, matrix); !why.empty()) {
        // Undoes pairs cleared before the bad entry.
        matrix.fill(0xffffffffu);
        error = file + ": " + why;
        return false;
    }
    return true;
}

bool load_layer_matrix(const std::string& path, std::array<uint32_t, 32>& matrix,
                       std::string& error) {
    // A failed read returns before the parser's own fill.
    matrix.fill(0xffffffffu);
    std::string text;
    if (!read_text_file(path, text, error))
        return false;
    return parse_layer_matrix(text, path, matrix, error);
}

}  // namespace eng
