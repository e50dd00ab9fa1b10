/*
 * Implements the common part of a PDF file: its streams, the creation of objects in the
 * cross-reference table, and the links between files when objects are carried from one to another.
 * For each input file a slot maps input object numbers to output object numbers, and
 * CreateOutputObject fills that map while GetOutputObject reads it. Links are held on both sides
 * as plain pointers, so a file that goes away must be taken out of its partners' lists, which
 * DissolveAssociations does.
 */
#include "zidive/pdffile.h"

#include <algorithm>

#include "radeze/bseerror.h"
#include "radeze/bselog.h"
#include "zidive/pdfindirect.h"

namespace PDF {

CFile::CFile(ZAZ::IErrorContext* context) : ZAZ::CBasicErrorContext(context), m_xrefTable(this) {}

CFile::~CFile() {
    // Without this, partner files would keep pointers to a destroyed file.
    DissolveAssociations();
}

void CFile::OnAddContextInfo(ZAZ::CContextError* error) {
    if (!m_fileName.empty())
        error->GetProperties().Set(ZAZ::CError::g_szFile, new ZAZ::CStrErrorProperty(m_fileName.c_str()));
}

void CFile::SetFileName(const char* name) {
    m_fileName = name != nullptr ? name : "";
}

void CFile::SetValidateCompliance(TPDFCompliance code, bool strict) {
    m_validateCompliance = code;
    m_bStrictValidation = strict;
}

bool CFile::SetStream(IByteStream* stream, bool update) {
    if (!ZAZ::IsValidPointer(stream) || !stream->IsValid()) return false;
    if (!update) {
        m_inputStream = stream;
        return true;
    }
    // For an update the given stream becomes the output and reading goes through a duplicate, so
    // the two directions use separate stream objects. If no valid duplicate can be had, the input
    // is cleared and the output stays as it was.
    const CByteStreamPtr duplicate(stream->Duplicate());
    if (duplicate.Get() == nullptr || !duplicate->IsValid()) {
        m_inputStream = nullptr;
        return false;
    }
    m_inputStream = duplicate;
    m_outputStream = stream;
    return true;
}

// ---------------------------------------------------------- loading, storing

bool CFile::LoadObject(const CObjectPtr& object) {
    auto* indirect = dynamic_cast<CIndirectObject*>(object.Get());
    // Objects that are direct or belong to another file are refused before a listener hears of
    // them.
    if (indirect == nullptr || indirect->GetFile() != this) return false;
    const int number = indirect->GetObjNumber(), generation = indirect->GetGenNumber();
    if (number >= 1 && generation >= 0) {
        // Over a copy: a listener may leave the file while it is told.
        const std::vector<CFileEventListener*> listeners = GetEventListeners();
        for (CFileEventListener* listener : listeners)
            listener->CFileEvent_OnLoadObject(this, number, generation);
    }
    return ParseObject(*indirect);
}

bool CFile::ParseObject(CIndirectObject&) {
    return false;
}

bool CFile::StoreObject(const CObjectPtr&, bool) {
    return false;
}

// Number 0 asks for a new number; any other number returns the existing entry if there is one,
// whose category is then left alone.
CObjectPtr CFile::CreateObject(int number, int generation, TObjStmCategory category) {
    if (number != 0) {
        if (CObjectPtr existing = m_xrefTable.GetEntry(number, generation)) return existing;
    } else {
        // The table size is the next unused number, but 0 is not handed out: an empty table gives
        // 1, a table of size 12 gives 12.
        number = std::max(m_xrefTable.GetSize(), 1);
    }
    m_xrefTable.AddNewEntry(number, generation, -1, -1, -1);
    CObjectPtr created = m_xrefTable.GetEntry(number, generation);
    if (created == nullptr) {
        ZAZ::IErrorContext::ReportError(this, new ZAZ::CError(0x8041010B));
        return created;
    }
    created->SetObjStmCategory(category);
    return created;
}

// ------------------------------------------------------- object association

CFile::CInputFile* CFile::FindInput(CFile* input) {
    // Freed slots hold a null pFile, so a search for null would wrongly match one of them.
    if (input == nullptr) return nullptr;
    const auto slot = std::find_if(m_inputFiles.begin(), m_inputFiles.end(),
                                   [input](const CInputFile& candidate) { return candidate.pFile == input; });
    return slot == m_inputFiles.end() ? nullptr : &*slot;
}

const CFile::CInputFile* CFile::FindInput(CFile* input) const {
    return const_cast<CFile*>(this)->FindInput(input);
}

// Unlike FindInput, this logs the reason when there is no map to return.
CObjectMap* CFile::InputMap(CFile* input) {
    if (input == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid file.");
        return nullptr;
    }
    CInputFile* slot = FindInput(input);
    if (slot == nullptr) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Input file not found.");
        return nullptr;
    }
    return &slot->map;
}

bool CFile::AddInputFile(CFile* input) {
    // A null or already known file counts as success and keeps its existing map and number.
    if (input == nullptr || FindInput(input) != nullptr) return true;
    auto slot = std::find_if(m_inputFiles.begin(), m_inputFiles.end(),
                             [](const CInputFile& candidate) { return candidate.pFile == nullptr; });
    if (slot == m_inputFiles.end()) slot = m_inputFiles.insert(slot, CInputFile{});
    slot->pFile = input;
    // A reused slot may belong to a former file, so its map is emptied and sized anew for this
    // input.
    slot->map.Clear();
    slot->map.SetSize(input->GetXRefTable().GetSize());
    // Numbers come from a running counter and not from the slot position, so a reused slot gets a
    // fresh number.
    slot->nNumber = m_nNextInputFileNo++;
    return true;
}

void CFile::RemoveInputFile(CFile* input) {
    // The slot is emptied but not erased, which keeps the other slots in place and leaves this one
    // for AddInputFile to reuse.
    if (CInputFile* slot = FindInput(input)) {
        slot->map.Clear();
        slot->pFile = nullptr;
    }
}

int CFile::GetInputFileNo(CFile* input) const {
    const CInputFile* slot = FindInput(input);
    return slot != nullptr ? slot->nNumber : -1;
}

void CFile::SetAssociation(CFile* input, int inputNumber, int outputNumber) {
    CInputFile* slot = FindInput(input);
    if (slot != nullptr && inputNumber != 0) slot->map.AddEntry(inputNumber, outputNumber);
}

void CFile::RemoveAssociation(CFile* input, int inputNumber) {
    CInputFile* slot = FindInput(input);
    if (slot != nullptr && inputNumber != 0) slot->map.Delete(inputNumber);
}

void CFile::RemoveAssociation(CFile* input, const CObjectPtr& inputObject) {
    if (inputObject != nullptr) RemoveAssociation(input, inputObject->GetObjNumber());
}

CObjectPtr CFile::GetOutputObject(CFile* input, int inputNumber) {
    // A null input passes this test on purpose of order: InputMap reports it as an invalid file
    // instead.
    if (input != nullptr && inputNumber < 1) {
        CVRN_LOG_ERROR(ZAZ::Logging::sz_Zidive, "Invalid object number {:d}.", inputNumber);
        return CObjectPtr();
    }
    const CObjectMap* map = InputMap(input);
    // Entry 0 means that the input object has no counterpart. Counterparts are looked up with
    // generation 0, the one CreateOutputObject gives them.
    const int outputNumber = map != nullptr ? map->GetEntry(inputNumber) : 0;
    return outputNumber != 0 ? m_xrefTable.GetEntry(outputNumber, 0) : CObjectPtr();
}

CObjectPtr CFile::CreateOutputObject(CFile* input, int inputNumber, bool& created, TObjStmCategory category) {
    created = false;
    CObjectMap* map = InputMap(input);
    if (map == nullptr) return CObjectPtr();
    // An object that was mapped before is returned with created still false, so the caller can
    // tell that its contents need not be filled in again.
    if (const int outputNumber = map->GetEntry(inputNumber)) return m_xrefTable.GetEntry(outputNumber, 0);
    CObjectPtr object = CreateObject(0, 0, category);
    if (object == nullptr) return object;
    created = true;
    // Input number 0 stands for no input object, so the new object is returned without a mapping.
    if (inputNumber != 0) map->AddEntry(inputNumber, object->GetObjNumber());
    return object;
}

bool CFile::AddOutputFile(CFile* output) {
    if (output == nullptr ||
        std::find(m_outputFiles.begin(), m_outputFiles.end(), output) != m_outputFiles.end())
        return true;
    const auto free = std::find(m_outputFiles.begin(), m_outputFiles.end(), nullptr);
    if (free != m_outputFiles.end())
        *free = output;
    else
        m_outputFiles.push_back(output);
    return true;
}

void CFile::RemoveOutputFile(CFile* output) {
    if (output == nullptr) return;
    // Nulling the entry keeps the vector's size, so AddOutputFile can fill the gap later.
    std::replace(m_outputFiles.begin(), m_outputFiles.end(), output, static_cast<CFile*>(nullptr));
}

void CFile::DissolveAssociations() {
    for (CInputFile& slot : m_inputFiles) {
        // Each partner drops its pointer to this file before the own pointer is cleared. The
        // partner calls only null out entries, so no vector changes size during these loops.
        if (slot.pFile != nullptr) slot.pFile->RemoveOutputFile(this);
        slot.pFile = nullptr;
        slot.map.Clear();
    }
    for (CFile*& output : m_outputFiles) {
        if (output != nullptr) output->RemoveInputFile(this);
        output = nullptr;
    }
}

}  // namespace PDF
