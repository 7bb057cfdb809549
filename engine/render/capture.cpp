// Capture: screenshots asked for during a frame are written as PNG files once the frame is
// over (with overlays and UI drawn), and read-backs of the window's finished picture.

#include <stb_image_write.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/stage_memory.h"
#include "engine/io/folders.h"
#include "engine/render/private/renderer_impl.h"
#include "engine/render/window.h"

namespace eng {

void Renderer::Impl::write_captures() {
    if (captures.empty())
        return;
    std::vector<unsigned char> rgba;
    int w = 0, h = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    w = window.drawable_width();
    h = window.drawable_height();
    rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    for (const std::string& path : captures) {
        std::error_code ec;
        const std::filesystem::path file(path);
        if (file.has_parent_path())
            std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) {
            log("render: cannot make the folder for the screenshot '{}': {}", path, ec.message());
            continue;
        }
        // GL's rows run bottom-up; a PNG's top-down.
        stbi_flip_vertically_on_write(1);
        const int ok = stbi_write_png(path.c_str(), w, h, 4, rgba.data(), w * 4);
        stbi_flip_vertically_on_write(0);
        if (!ok)
            log("render: cannot write the screenshot '{}'", path);
        else {
            log("render: saved the screenshot {} ({}x{})", path, w, h);
            file_written(path);
        }
    }
    captures.clear();
}

void Renderer::request_capture(std::string path) {
    if (path.empty())
        return;
    stage_memory::Outside outside;  // a copy of its own: the path may be the stage's
    impl_->captures.push_back(std::string(path));
}

bool Renderer::read_pixels(std::vector<unsigned char>& rgba, int& width, int& height) const {
    width = impl_->window.drawable_width();
    height = impl_->window.drawable_height();
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return glGetError() == GL_NO_ERROR;
}

void request_screen_capture(World& world, std::string path) {
    if (Renderer* r = world.service<Renderer>()) {
        r->request_capture(std::move(path));
    } else {
        log("render: no renderer in this run; the screenshot '{}' is skipped", path);
    }
}

}  // namespace eng
