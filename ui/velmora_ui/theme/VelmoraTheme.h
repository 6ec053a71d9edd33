#pragma once

// The kit's look in one place: every widget paints with these colours and letters with these fonts.
namespace velmora::theme
{

extern const juce::Colour bg;
extern const juce::Colour faceTop;
extern const juce::Colour faceBottom;
extern const juce::Colour faceEdge;
extern const juce::Colour woodLight;
extern const juce::Colour woodDark;
extern const juce::Colour woodShadow;
extern const juce::Colour amber;
extern const juce::Colour labelDim; // the only translucent one: captions blend with what lies beneath
extern const juce::Colour labelCream;

/** The platform's default monospaced face at the given height. */
juce::Font mono(float height, bool bold);

/** As mono, with extra letter spacing as a proportion of the height (the kit uses 0.12). */
juce::Font monoTracked(float height, bool bold, float tracking);

/** A closed outline of area whose corners are superellipse quarters of the given radius. */
juce::Path squircle(juce::Rectangle<float> area, float radius, float exponent);

} // namespace velmora::theme
