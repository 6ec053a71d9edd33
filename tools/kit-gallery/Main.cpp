/*
 * Runs the gallery in one of three ways, chosen in main from the arguments. With no arguments it
 * opens a window through a JUCE application. With --snapshot it renders offscreen, writes a PNG
 * and prints each widget's rectangle. Given --help or -h alone, it prints the usage text. The
 * snapshot path ticks a non-live gallery for three seconds of demo time, writes the image through
 * a temporary sibling file and exits with 0. A write failure gives exit code 1 and wrong arguments
 * give 2.
 */
#include "GalleryComponent.h"

#include <iostream>

namespace gallery
{
namespace
{
// Ticks run before a snapshot: three seconds of demo time, so the meter traces are full, the
// spectrum has settled and the learn button is part-way through listening.
constexpr int snapshotTicks = 3 * GalleryComponent::ticksPerSecond;

const char* const usage =
    "usage: kit-gallery [--snapshot PATH.png]\n"
    "  Opens a window with every widget of the Velmora kit at work.\n"
    "  --snapshot PATH.png  render the window without a display, write it as a PNG\n"
    "                       and print each widget's rectangle (name x y w h), then exit\n";

class GalleryWindow : public juce::DocumentWindow
{
public:
    // The gallery fixes its own size in its constructor, so the window takes its width and height
    // from the content before centring.
    GalleryWindow()
        : juce::DocumentWindow("Velmora kit gallery", velmora::theme::bg, juce::DocumentWindow::allButtons)
    {
        setUsingNativeTitleBar(true);
        setContentOwned(new GalleryComponent(true), true);
        setResizable(false, false);
        centreWithSize(getWidth(), getHeight());
        setVisible(true);
    }

    // Closing the window asks the application to quit, which runs shutdown and destroys the
    // window.
    void closeButtonPressed() override { juce::JUCEApplication::getInstance()->systemRequestedQuit(); }
};

class GalleryApplication : public juce::JUCEApplication
{
public:
    const juce::String getApplicationName() override { return "kit-gallery"; }
    const juce::String getApplicationVersion() override { return "0.1.0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String&) override { window = std::make_unique<GalleryWindow>(); }
    void shutdown() override { window.reset(); }

private:
    std::unique_ptr<GalleryWindow> window;
};

// Writes the image whole or not at all: a failed run never leaves a truncated PNG behind.
bool writePng(const juce::Image& image, const juce::File& file)
{
    if (!file.getParentDirectory().createDirectory())
        return false;
    const auto temp = file.getSiblingFile(file.getFileName() + ".part");
    bool written = false;
    {
        juce::FileOutputStream stream(temp);
        // FileOutputStream opens an existing file at its end, so rewinding and truncating clears
        // anything a previous .part left behind.
        written = stream.openedOk() && stream.setPosition(0) && stream.truncate().wasOk() &&
                  juce::PNGImageFormat().writeImageToStream(image, stream);
        // Flushing before the status check catches a failure in the last buffered write. The
        // stream closes at the end of this scope, before the move.
        stream.flush();
        written = written && stream.getStatus().wasOk();
    }
    if (written && temp.moveFileTo(file))
        return true;
    temp.deleteFile();
    return false;
}

int snapshot(const juce::String& path)
{
    // Sets up JUCE's GUI support for the components and image rendering, since no application
    // object runs here.
    juce::ScopedJuceInitialiser_GUI juceInit;
    GalleryComponent gallery(false);
    // Ninety ticks with a 10 ms sleep each, about 0.9 s of real time for 3 s of demo time.
    for (int i = 0; i < snapshotTicks; ++i)
    {
        gallery.advanceHeadless();
        // The needle's ballistics follow the real clock, so the ticks take real (if short) time.
        juce::Thread::sleep(10);
    }

    // A relative path is resolved against the working directory. An absolute one is taken as
    // given.
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(path);
    if (!writePng(gallery.createComponentSnapshot(gallery.getLocalBounds(), true, 1.0f), file))
    {
        std::cerr << "kit-gallery: cannot write " << file.getFullPathName() << "\n";
        return 1;
    }
    // Prints one line per widget as name x y w h, in widgetAreas' order.
    for (const auto& [name, r] : gallery.widgetAreas())
        std::cout << name << ' ' << r.getX() << ' ' << r.getY() << ' ' << r.getWidth() << ' ' << r.getHeight()
                  << '\n';
    return 0;
}
} // namespace
} // namespace gallery

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new gallery::GalleryApplication();
}

int main(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));

    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h"))
    {
        std::cout << gallery::usage;
        return 0;
    }
    if (args.isEmpty())
    {
        // JUCEApplicationBase::main builds the application through createInstance, so it is set
        // only on this path.
        juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
        return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
    }
    // The length check rejects a bare ".png" while accepting "a.png".
    if (args.size() == 2 && args[0] == "--snapshot" && args[1].endsWithIgnoreCase(".png") &&
        args[1].length() > 4)
        return gallery::snapshot(args[1]);

    std::cerr << "kit-gallery: expected no arguments or --snapshot PATH.png\n" << gallery::usage;
    return 2;
}
