#pragma once
// Private copies of the site, one per job, so that trials run side by side
// never write into the working directory or into each other's files.
#include <string>
#include <vector>

inline constexpr char kJobRootName[] = "talverin_jobs";

struct JobFolders {
  std::string root;                  // talverin_jobs in the working directory
  std::vector<std::string> folders;  // root/job1 .. root/jobN, each a copy of the site
  // Per job folder, every file of its fresh copy with its modification time,
  // to tell the files that trials wrote.
  std::vector<std::vector<std::pair<std::string, long long>>> copiedFiles;
};

// Copies every file and folder of the working directory (files followed
// through links, never linked) into `jobs` job folders. Returns false with a
// message when a folder or a copy cannot be made; nothing is left behind then.
bool makeJobFolders(int jobs, JobFolders& folders, std::string& message);

// Brings into the working directory the files that trials wrote in one job
// folder (changed since the copy, or new), so that the working directory
// holds what a serial run's trial would have left there.
void bringBackWrittenFiles(const JobFolders& folders, int job);

// Removes the job root and all in it; also done when the program exits.
void removeJobFolders(JobFolders& folders);
