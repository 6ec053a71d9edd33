// Runs the kit gallery's headless snapshot and checks the picture: written whole at the window's
// size, every widget's rectangle holding something painted, and usage errors refused.
#include <juce_graphics/juce_graphics.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <sys/wait.h>

namespace
{
struct GalleryRun
{
    int status = -1;
    juce::String out;
    juce::String err;
};

// Runs the gallery binary through the shell with DISPLAY unset, sends stdout and stderr to files
// in the scratch folder, and reads both back once it ends. The args are pasted into the command as
// they are, so callers quote paths themselves.
GalleryRun runGallery(const juce::String& args, const juce::File& scratch)
{
    const auto out = scratch.getChildFile("stdout.txt");
    const auto err = scratch.getChildFile("stderr.txt");
    // No display: the snapshot must not need one.
    const auto command = juce::String("env -u DISPLAY '") + KIT_GALLERY + "' " + args + " >'" +
                         out.getFullPathName() + "' 2>'" + err.getFullPathName() + "' </dev/null";
    GalleryRun result;
    const int raw = std::system(command.toRawUTF8());
    // std::system returns a wait status, not the exit code. A process killed by a signal reports
    // -1 here, which fails every status check.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = out.loadFileAsString();
    result.err = err.loadFileAsString();
    return result;
}

class KitGallery : public testing::Test
{
protected:
    void SetUp() override
    {
        // createTempFile only picks an unused name. The directory is made next so each test gets
        // its own empty folder, which TearDown removes whole.
        scratch = juce::File::createTempFile("kit-gallery");
        ASSERT_TRUE(scratch.createDirectory());
    }

    void TearDown() override { scratch.deleteRecursively(); }

    juce::File scratch;
};

// Manhattan distance over RGB, ignoring alpha. Black against white gives 765, so the threshold of
// 60 in inkIn needs a clear change of colour.
int inkDistance(juce::Colour a, juce::Colour b)
{
    return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen()) +
           std::abs(a.getBlue() - b.getBlue());
}

// How much of the area stands out from its own most common colour: an unpainted widget shows only
// the flat face behind it.
struct Ink
{
    // Pixels whose colour lies more than 60 from the area's most common colour.
    int pixels = 0;
    // Number of different ARGB values in the area, the most common one included.
    int distinctColours = 0;
};

Ink inkIn(const juce::Image& image, juce::Rectangle<int> area)
{
    std::map<juce::uint32, int> counts;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            ++counts[image.getPixelAt(x, y).getARGB()];

    // On a tie the lowest ARGB value stays the mode, because the map is ordered and only a
    // strictly greater count replaces it. An empty area would leave mode at end, so callers check
    // for an empty area first.
    auto mode = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > mode->second)
            mode = it;

    Ink ink;
    ink.distinctColours = static_cast<int>(counts.size());
    for (const auto& [argb, n] : counts)
        if (inkDistance(juce::Colour(argb), juce::Colour(mode->first)) > 60)
            ink.pixels += n;
    return ink;
}

TEST_F(KitGallery, SnapshotRendersEveryWidgetWithoutADisplay)
{
    const juce::File png(GALLERY_PNG);
    // Removing any earlier picture means a stale file cannot pass the checks.
    png.deleteFile();

    const auto run = runGallery("--snapshot '" + png.getFullPathName() + "'", scratch);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.isEmpty()) << run.err;
    EXPECT_FALSE(png.getSiblingFile(png.getFileName() + ".part").exists());

    const auto image = juce::ImageFileFormat::loadFrom(png);
    ASSERT_TRUE(image.isValid()) << "no readable PNG at " << png.getFullPathName();

    std::map<juce::String, juce::Rectangle<int>> areas;
    // Each stdout line is "name x y width height". trimEnd drops the trailing newline, which would
    // otherwise yield an empty line that fails the five-field check.
    for (const auto& line : juce::StringArray::fromLines(run.out.trimEnd()))
    {
        const auto fields = juce::StringArray::fromTokens(line, " ", {});
        ASSERT_EQ(fields.size(), 5) << line;
        areas[fields[0]] = {fields[1].getIntValue(), fields[2].getIntValue(), fields[3].getIntValue(),
                            fields[4].getIntValue()};
    }

    const std::set<juce::String> expected{"chassis",      "header",   "learn-button", "module-card",
                                          "knob-drive",   "knob-mix", "knob-output",  "bypass-toggle",
                                          "needle-meter", "eq-graph", "meter-strip",  "verdict-chips",
                                          "target-list"};
    std::set<juce::String> listed;
    for (const auto& entry : areas)
        listed.insert(entry.first);
    // A name printed twice overwrites its map entry, so duplicates are not caught here. Only
    // missing or unexpected names are.
    EXPECT_EQ(listed, expected);

    // The chassis is the window: the picture is the window's size and the face covers all of it.
    ASSERT_EQ(areas["chassis"], image.getBounds());
    EXPECT_GE(image.getWidth(), 800);
    EXPECT_GE(image.getHeight(), 400);
    // Sampling every third pixel keeps the test fast but still catches any unpainted patch a few
    // pixels across.
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            ASSERT_EQ(image.getPixelAt(x, y).getAlpha(), 255) << "unpainted at " << x << ", " << y;

    for (const auto& [name, area] : areas)
    {
        if (name == "chassis")
            continue;
        SCOPED_TRACE(name.toStdString());
        ASSERT_FALSE(area.isEmpty());
        // Checked before inkIn, so every pixel it reads lies inside the picture.
        ASSERT_TRUE(image.getBounds().contains(area)) << area.toString();
        const auto ink = inkIn(image, area);
        // At least 1% of the area must be ink, and never fewer than 20 pixels. A 300 by 200 area
        // needs 600, while a 40 by 40 area needs 20 because 16 is below the floor.
        EXPECT_GE(ink.pixels, std::max(20, area.getWidth() * area.getHeight() / 100));
        EXPECT_GE(ink.distinctColours, 8);
    }
}

TEST_F(KitGallery, UsageErrorsExitWithTwoAndWriteNothing)
{
    const auto target = scratch.getChildFile("shot.png");
    const auto quoted = "'" + target.getFullPathName() + "'";
    // The refused cases are: no target, a .jpg target, an unknown flag, an extra argument, and a
    // bare path without --snapshot.
    for (const auto& args :
         {juce::String("--snapshot"),
          juce::String("--snapshot '") + scratch.getChildFile("shot.jpg").getFullPathName() + "'",
          juce::String("--bogus"), juce::String("--snapshot ") + quoted + " extra", quoted})
    {
        SCOPED_TRACE(args.toStdString());
        const auto run = runGallery(args, scratch);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains("usage: kit-gallery")) << run.err;
        // Neither output file may appear, so the arguments must be rejected before anything is
        // written.
        EXPECT_FALSE(target.exists());
        EXPECT_FALSE(scratch.getChildFile("shot.jpg").exists());
    }
}

TEST_F(KitGallery, UnwritablePathFailsWithoutLeavingAFile)
{
    // A regular file where the folder should be.
    const auto blocker = scratch.getChildFile("not-a-folder");
    // Because a regular file holds the parent's name, the target's folder can never be created.
    ASSERT_TRUE(blocker.replaceWithText("x"));
    const auto run =
        runGallery("--snapshot '" + blocker.getChildFile("shot.png").getFullPathName() + "'", scratch);
    // Status 1 marks a failed write and is kept apart from the usage status 2.
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("cannot write")) << run.err;
    // The failed snapshot must leave the blocker's contents untouched.
    EXPECT_EQ(blocker.loadFileAsString(), "x");
}
} // namespace
