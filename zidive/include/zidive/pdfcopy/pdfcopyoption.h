// The copy-flags word: one 32-bit set of the bits below steers every copy of
// pages, groups or parts of pages from an input document into an output
// document. Copy and flatten bits of one kind come in pairs (links,
// annotations, form fields, unsigned signatures); a copier that takes a word
// clears the copy bit of each pair whose flatten bit is set.
#pragma once

namespace PDF {

enum TPdfCopyOption : unsigned {
    // Link annotations of a copied page are copied.
    eCopyLinks = 0x1,
    // Annotations that are neither links nor widgets are copied.
    eCopyAnnotations = 0x2,
    // Widgets of fields other than signatures are copied with their fields.
    eCopyFormFields = 0x4,
    // The outline items that point into the copied pages are copied.
    eCopyOutlineItems = 0x8,
    // The logical structure of the copied pages comes with them.
    eCopyLogicalStructure = 0x10,
    // Named destinations stay named, and those into copied pages are copied.
    eCopyNamedDestinations = 0x20,
    // Annotations that are neither links nor widgets are drawn into the page.
    eFlattenAnnotations = 0x40,
    // Widgets of fields other than signatures are drawn into the page.
    eFlattenFormFields = 0x80,
    // Widgets of signed signature fields are drawn into the page.
    eFlattenSignedSignatures = 0x100,
    // Fonts, images, masks and colour spaces identical to ones already in the
    // output are shared.
    eOptimizeResources = 0x200,
    // Associated files (AF) of copied dictionaries are copied.
    eCopyAssociatedFiles = 0x400,
    // The input's optional content is merged into the output's, or copied.
    eMergeOptionalContent = 0x800,
    // A copied field whose name is taken is renamed rather than merged.
    eRenameConflictingFields = 0x1000,
    // Link annotations are drawn into the page.
    eFlattenLinks = 0x2000,
    // Widgets of unsigned signature fields are copied with their fields.
    eCopyUnsignedSignatures = 0x4000,
    // Widgets of unsigned signature fields are drawn into the page.
    eFlattenUnsignedSignatures = 0x8000,
    // The assembly layer attaches every widget of a copied page to the output
    // field made from its input field.
    eAttachWidgets = 0x10000,
    // A copied page's Contents is not copied.
    eSkipPageContent = 0x20000,
};

}  // namespace PDF
