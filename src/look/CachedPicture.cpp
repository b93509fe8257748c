#include "look/CachedPicture.h"

#include <cmath>

namespace vlmn
{

namespace
{
    // Beyond this many device pixels a picture is not worth keeping.
    constexpr double largestPicture = 4096.0 * 4096.0;

    const juce::Identifier draftMark { "vellumineDrawsDrafts" };
}

void setDrawingDrafts (juce::Component& window, bool drafting)
{
    if (drafting)
        window.getProperties().set (draftMark, true);
    else
        window.getProperties().remove (draftMark);
}

bool drawsDrafts (const juce::Component& component)
{
    for (auto* c = &component; c != nullptr; c = c->getParentComponent())
        if (c->getProperties().contains (draftMark))
            return true;
    return false;
}

juce::Point<float> deviceOrigin (const juce::Component& component, float pixelScale)
{
    const auto* top = component.getTopLevelComponent();
    const auto inTop = top->getLocalPoint (&component, juce::Point<float>());
    const auto ownScale = juce::Component::getApproximateScaleFactorForComponent (&component);
    const auto topScale = juce::Component::getApproximateScaleFactorForComponent (top);
    if (! (ownScale > 0.0f))
        return inTop * pixelScale;
    return inTop * (pixelScale * topScale / ownScale);
}

CachedPicture::Step CachedPicture::prepare (juce::Graphics& g, const juce::Component& owner,
                                            juce::Rectangle<float> area, const PictureKey& key)
{
    const auto scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (area.isEmpty() || ! std::isfinite (scale) || scale < 0.01f)
        return Step::drawDirectly;

    const auto start = deviceOrigin (owner, scale) + area.getPosition() * scale;
    if (! std::isfinite (start.x) || ! std::isfinite (start.y))
        return Step::drawDirectly;
    const juce::Point<float> startPhase (start.x - std::floor (start.x), start.y - std::floor (start.y));

    const auto w = std::ceil ((double) startPhase.x + (double) area.getWidth() * scale);
    const auto h = std::ceil ((double) startPhase.y + (double) area.getHeight() * scale);
    if (! (w * h <= largestPicture))
        return Step::drawDirectly;

    if (image.isValid() && key == currentKey && area == currentArea && scale == currentScale && startPhase == phase)
        return Step::copy;

    // The last rendering stands in; its area and scale stay those it was
    // rendered at, so the first paint that is no draft renders it anew.
    if (image.isValid() && key == currentKey && drawsDrafts (owner))
    {
        draftScale = scale;
        draftPhase = startPhase;
        draftWidth = (int) w;
        draftHeight = (int) h;
        return Step::stretch;
    }

    if (image.getWidth() != (int) w || image.getHeight() != (int) h)
        image = juce::Image (juce::Image::ARGB, (int) w, (int) h, true);
    else
        image.clear (image.getBounds());

    currentKey = key;
    currentArea = area;
    currentScale = scale;
    phase = startPhase;
    ++renders;
    return Step::render;
}

juce::AffineTransform CachedPicture::renderTransform() const
{
    return juce::AffineTransform::translation (-currentArea.getX(), -currentArea.getY())
        .scaled (currentScale)
        .translated (phase.x, phase.y);
}

void CachedPicture::copyTo (juce::Graphics& g) const
{
    // The picture starts on a whole device pixel: the framework copies it
    // pixel for pixel. Should the context place it a hair off (rounding, or a
    // part of a window painted at an odd offset), the nearest whole pixel is
    // taken rather than a blurred resampling.
    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
    g.drawImageTransformed (image, juce::AffineTransform::translation (-phase.x, -phase.y)
                                       .scaled (1.0f / currentScale)
                                       .translated (currentArea.getX(), currentArea.getY()));
}

void CachedPicture::stretchTo (juce::Graphics& g, juce::Rectangle<float> area)
{
    juce::Graphics::ScopedSaveState state (g);
    g.setOpacity (1.0f);
    g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);

    // New pixel j's centre lies (j + 0.5 - draftPhase) / draftScale units
    // into the area; the last rendering has that point at phase plus that
    // many units times its own pixels per unit of the area.
    const double stepX = (double) currentScale * currentArea.getWidth() / ((double) area.getWidth() * draftScale);
    const double stepY = (double) currentScale * currentArea.getHeight() / ((double) area.getHeight() * draftScale);
    const auto stretched = draft.stretch (image, draftWidth, draftHeight,
                                          { phase.x - draftPhase.x * stepX, phase.y - draftPhase.y * stepY },
                                          { stepX, stepY });
    if (stretched.isValid())
    {
        // On whole device pixels, as a copy: the framework blits it.
        g.drawImageTransformed (stretched, juce::AffineTransform::translation (-draftPhase.x, -draftPhase.y)
                                               .scaled (1.0f / draftScale)
                                               .translated (area.getX(), area.getY()));
        return;
    }

    g.drawImageTransformed (image, juce::AffineTransform::translation (-phase.x, -phase.y)
                                       .scaled (1.0f / currentScale)
                                       .scaled (area.getWidth() / currentArea.getWidth(),
                                                area.getHeight() / currentArea.getHeight())
                                       .translated (area.getX(), area.getY()));
}

CachedPicture& PictureShelf::slot (juce::Component& owner, int layer)
{
    const auto id = std::make_pair (static_cast<const juce::Component*> (&owner), layer);
    auto found = slots.find (id);
    if (found != slots.end())
    {
        if (found->second.owner.getComponent() != &owner)
            found->second = Slot { &owner, {} };  // a new component where a deleted one was
        return found->second.picture;
    }

    if (slots.size() >= 2 * sizeAfterSweep + 16)
    {
        for (auto it = slots.begin(); it != slots.end();)
            it = it->second.owner == nullptr ? slots.erase (it) : std::next (it);
        sizeAfterSweep = slots.size();
    }

    return slots.emplace (id, Slot { &owner, {} }).first->second.picture;
}

} // namespace vlmn
